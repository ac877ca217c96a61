#include "conversion/block_header.h"

#include <gtest/gtest.h>

#include "support/prelude.h"

namespace vostrel {
namespace {

using test::expectedHeader;

Bytes bytesOf(const BlockHeader& header) { return {header.bytes().begin(), header.bytes().end()}; }

struct HeaderCase {
  std::int32_t number;
  Bytes bytes;
};

class block_header : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(block_header, lays_digits_over_initial_header) {
  BlockHeader header;
  header.setNumber(GetParam().number);
  EXPECT_EQ(bytesOf(header), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    table, block_header,
    ::testing::Values(HeaderCase{0, {0xF0, 0xF2, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
                      HeaderCase{1, {0xF0, 0xF2, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1}},
                      HeaderCase{10, {0xF0, 0xF2, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1, 0xF0}},
                      HeaderCase{34, {0xF0, 0xF2, 0xF0, 0xF0, 0xF0, 0xF0, 0xF3, 0xF4}},
                      HeaderCase{12'345, {0xF0, 0xF2, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5}},
                      HeaderCase{999'999, {0xF0, 0xF2, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9}},
                      HeaderCase{1'000'000, {0xF0, 0xF1, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
                      HeaderCase{99'999'999, {0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9}}));

TEST(block_header, starts_as_initial_header) {
  EXPECT_EQ(bytesOf(BlockHeader()), (Bytes{0xF0, 0xF2, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}));
}

// A run renumbers one header block after block; the digits a shorter number leaves
// alone must still read right, past the seventh digit overwriting the "2".
TEST(block_header, renumbered_in_sequence_matches_model) {
  BlockHeader header;
  for (std::int32_t n = 0; n <= 1'100'000; ++n) {
    header.setNumber(n);
    if (n % 1000 == 0 || n < 100 || (n > 999'990 && n < 1'000'010)) {
      ASSERT_EQ(bytesOf(header), expectedHeader(n)) << "block " << n;
    }
  }
}

}  // namespace
}  // namespace vostrel
