/*
 * Writes AMA files to a temporary folder and checks the summary inspectAmaFile returns: the
 * records counted, how they ended, and whether the file changed meanwhile. The callback collects
 * offsets in the table of limits, and in the last test it changes the file under the reader.
 */
#include "diagnostics/ama_inspect.h"

#include <gtest/gtest.h>

#include "platform/run_error.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

// Differs from record 0 in its first byte alone, so that byte is what must end the count.
Bytes endMark() {
  Bytes mark = test::record(0);
  mark[0] = kEndMark;
  return mark;
}

struct LimitCase {
  const char* name;
  Bytes file;
  std::int64_t limit;
  std::int64_t records;
  bool moreRecords;
  RecordsEnd end;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class ama_inspect_record_limit : public ::testing::TestWithParam<LimitCase> {};

// The records are counted up to the limit; a record beyond it says the file goes on.
TEST_P(ama_inspect_record_limit, counts_up_to_the_limit) {
  const LimitCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir / "a.fil", c.file);
  std::vector<std::int64_t> offsets;
  AmaSummary summary = inspectAmaFile(
      dir / "a.fil", [&](std::int64_t offset, RecordView) { offsets.push_back(offset); },
      {.records = c.limit});
  EXPECT_TRUE(summary.opened);
  EXPECT_FALSE(summary.error);
  EXPECT_EQ(summary.records, c.records);
  EXPECT_EQ(summary.moreRecords, c.moreRecords);
  EXPECT_EQ(summary.end, c.end);
  ASSERT_EQ(offsets.size(), static_cast<std::size_t>(c.records));
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // The first record follows the 64-byte header and each takes 62 bytes, so the third stands at
    // 64 + 62 * 2 = 188.
    EXPECT_EQ(offsets[i], static_cast<std::int64_t>(64 + 62 * i));
  }
}

INSTANTIATE_TEST_SUITE_P(
    table, ama_inspect_record_limit,
    ::testing::Values(
        LimitCase{"more_records_than_the_limit", amaFile(records(5)), 3, 3, true,
                  RecordsEnd::notYet},
        LimitCase{"as_many_records_as_the_limit", amaFile(records(5)), 5, 5, false,
                  RecordsEnd::endOfFile},
        LimitCase{"end_mark_at_the_limit", amaFile(test::concat(records(3), {endMark()})), 3, 3,
                  false, RecordsEnd::endMark},
        LimitCase{"limit_of_none", amaFile(records(1)), 0, 0, true, RecordsEnd::notYet}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is cut short while its first buffer of records is looked at: the count stands
// for what was read, and the file is named as changed.
TEST(ama_inspect, a_file_cut_short_while_read_is_named_as_changed) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(20'000)));
  auto cut = [&](std::int64_t offset, RecordView) {
    // Cuts once, at the first record, when the buffer already holds the later ones.
    if (offset == 64) std::filesystem::resize_file(dir / "a.fil", 64 + 62 * 100);
  };
  AmaSummary summary = inspectAmaFile(dir / "a.fil", cut);
  EXPECT_TRUE(summary.opened);
  EXPECT_TRUE(summary.changed);
  EXPECT_EQ(summary.error, RunError::sourceChanged);
  // The first buffer is 1 MiB with the header in it: 1,048,512 / 62 gives 16,911 whole records,
  // fewer than the 20,000 written, so a further read must meet the cut.
  EXPECT_EQ(summary.records, ((1 << 20) - 64) / 62);

  AmaSummary again = inspectAmaFile(dir / "a.fil");
  EXPECT_FALSE(again.changed);
  EXPECT_FALSE(again.error);
  EXPECT_EQ(again.records, 100);
}

}  // namespace
}  // namespace vostrel
