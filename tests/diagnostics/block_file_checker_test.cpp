/*
 * Checks checkBlockFile from both sides: files written by a real ConversionRun must pass, and
 * files damaged in one known way must give the one defect expected. Further tests cover the cap on
 * listed defects, the size limit and a file that cannot be opened. The expected numbers rest on
 * blocks of 2048 bytes, each an 8-byte header and 34 slots of 60 bytes.
 */
#include "diagnostics/block_file_checker.h"

#include <gtest/gtest.h>

#include "conversion/conversion_run.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

// Positions in fillerAt count from 0 and must lie below count. All 62 bytes are set, though only
// the first 60 reach the block file.
std::vector<Bytes> withFillerRecords(int count, std::vector<int> fillerAt) {
  auto list = records(count);
  for (int i : fillerAt) list[i].assign(62, kFiller);
  return list;
}

// The records, with the last one's carried byte `at` set to `value`.
std::vector<Bytes> withLastByte(std::vector<Bytes> list, std::size_t at, std::uint8_t value) {
  // The list must not be empty, and only a value of `at` below 60 shows in the output.
  list.back()[at] = value;
  return list;
}

// countedRecords is what the checker can tell from the blocks, which may be fewer than the records
// given: 20 records with a last one all filler count as 19.
struct GoodCase {
  const char* name;
  std::vector<Bytes> records;
  std::int64_t blocks;
  std::int64_t countedRecords;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class block_file_checker_good : public ::testing::TestWithParam<GoodCase> {};

// Every output of merge passes, the ambiguous all-0xC6 records included.
TEST_P(block_file_checker_good, passes_what_merge_writes) {
  const GoodCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(c.records));
  // Without a block count the run put no 800.fil in place, and the check below would have nothing
  // to judge.
  ASSERT_TRUE(ConversionRun({.output = dir / "800.fil"}).run({dir / "a.fil"}).blockCount);
  CheckResult result = checkBlockFile(dir / "800.fil");
  EXPECT_TRUE(result.wellFormed()) << result.defectCount << " defects";
  EXPECT_EQ(result.blocks, c.blocks);
  EXPECT_EQ(result.records, c.countedRecords);
}

// Blocks are the records divided by 34, rounded up, and at least one even for no records: 35
// records need 2 blocks, and 600 * 34 - 10 = 20,390 need 600.
INSTANTIATE_TEST_SUITE_P(
    table, block_file_checker_good,
    ::testing::Values(GoodCase{"no_records", {}, 1, 0}, GoodCase{"one_record", records(1), 1, 1},
                      GoodCase{"full_block", records(34), 1, 34},
                      GoodCase{"one_over", records(35), 2, 35},
                      GoodCase{"across_the_buffer", records(600 * 34 - 10), 600, 600 * 34 - 10},
                      // A last all-0xC6 record cannot be told from filler...
                      GoodCase{"filler_like_last_record", withFillerRecords(20, {19}), 1, 19},
                      // ...but a block begun for it keeps it, and other blocks hold records only.
                      GoodCase{"filler_like_record_alone_in_last_block",
                               withFillerRecords(35, {33, 34}), 2, 35},
                      // Filler is told by every byte of the slot, not by the first or a few.
                      GoodCase{"last_record_begins_like_filler",
                               withLastByte(records(20), 0, kFiller), 1, 20},
                      GoodCase{"last_record_filler_but_its_last_byte",
                               withLastByte(withFillerRecords(20, {19}), 59, 0x00), 1, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// Blocks count from 0 and offsets are bytes from the start of the file. Each damage must cause
// exactly one defect, as the test asserts the count before it looks at the first.
struct DefectCase {
  const char* name;
  std::function<void(Bytes&)> damage;
  DefectKind kind;
  std::int64_t block;
  std::int64_t offset;
};

void PrintTo(const DefectCase& c, std::ostream* os) { *os << c.name; }

class block_file_checker_defect : public ::testing::TestWithParam<DefectCase> {};

TEST_P(block_file_checker_defect, names_block_offset_and_kind) {
  const DefectCase& c = GetParam();
  // 40 records make two blocks, 4096 bytes: the first full, the second with 6 records and filler
  // after them.
  Bytes file = expectedOutput(records(40));
  c.damage(file);
  test::TempDir dir;
  test::writeFile(dir / "800.fil", file);
  CheckResult result = checkBlockFile(dir / "800.fil");
  ASSERT_EQ(result.defectCount, 1);
  EXPECT_EQ(result.defects[0].kind, c.kind);
  EXPECT_EQ(result.defects[0].block, c.block);
  EXPECT_EQ(result.defects[0].offset, c.offset);
}

// A partial block or a wrong header is named at the start of its block, not at the byte that is
// off: a byte missing at the end gives 2048, and so does a change at 2048 + 7. A bad record is
// named at its slot, so slot 3 of block 0 gives 8 + 3 * 60 = 188.
INSTANTIATE_TEST_SUITE_P(
    table, block_file_checker_defect,
    ::testing::Values(
        DefectCase{"part_block_at_end", [](Bytes& f) { f.resize(f.size() + 100, kFiller); },
                   DefectKind::partialBlock, 2, 4096},
        DefectCase{"short_by_a_byte", [](Bytes& f) { f.pop_back(); }, DefectKind::partialBlock, 1,
                   2048},
        DefectCase{"header_of_wrong_number", [](Bytes& f) { f[2048 + 7] = 0xF5; },
                   DefectKind::wrongHeader, 1, 2048},
        DefectCase{"record_with_end_mark", [](Bytes& f) { f[8 + 3 * 60] = 0x00; },
                   DefectKind::recordEndMark, 0, 188},
        DefectCase{"empty_file", [](Bytes& f) { f.clear(); }, DefectKind::noBlocks, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(block_file_checker, lists_defects_up_to_the_cap_and_counts_all) {
  auto list = records(68);
  // The damaged records fill the 34 slots of the first block and 16 of the second, so counting
  // must go on past the cap of 20 and into the next block. They still count as records, hence 68
  // below.
  for (int i = 0; i < 50; ++i) list[i][0] = 0x00;
  test::TempDir dir;
  test::writeFile(dir / "800.fil", expectedOutput(list));
  CheckResult result = checkBlockFile(dir / "800.fil", 20);
  EXPECT_EQ(result.defectCount, 50);
  EXPECT_EQ(result.defects.size(), 20u);
  EXPECT_EQ(result.records, 68);
}

// merge's output stays below its limit, so a file that reaches it is no 800 file: the
// check stops there, as merge would, and a device that never ends (/dev/zero) ends too.
TEST(block_file_checker, a_file_that_reaches_the_size_limit_is_no_800_file) {
  test::TempDir dir;
  constexpr std::int64_t kLimit = 4 * 2048;
  // Three blocks are 6144 bytes, below the limit of 8192; five are 10,240 and pass it.
  test::writeFile(dir / "three.fil", expectedOutput(records(3 * 34)));
  EXPECT_TRUE(checkBlockFile(dir / "three.fil", 20, kLimit).wellFormed());
  test::writeFile(dir / "five.fil", expectedOutput(records(5 * 34)));
  CheckResult result = checkBlockFile(dir / "five.fil", 20, kLimit);
  ASSERT_EQ(result.defectCount, 1);
  EXPECT_EQ(result.defects[0].kind, DefectKind::tooLong);
  // The defect stands where reading stopped, at 8192, after the four blocks that fit.
  EXPECT_EQ(result.defects[0].offset, kLimit);
  EXPECT_EQ(result.blocks, 4);
#ifndef _WIN32
  CheckResult zeros = checkBlockFile("/dev/zero", 2, kLimit);
  EXPECT_FALSE(zeros.error);
  EXPECT_EQ(zeros.blocks, 4);
  // Blocks of zeros can bring defects of their own, so the last one listed is checked rather than
  // the count; a cap of 2 must not keep tooLong off the list.
  EXPECT_EQ(zeros.defects.back().kind, DefectKind::tooLong);
#endif
}

TEST(block_file_checker, unreadable_file_is_an_error_not_a_defect) {
  test::TempDir dir;
  CheckResult result = checkBlockFile(dir / "missing.fil");
  EXPECT_EQ(result.error, std::errc::no_such_file_or_directory);
  // A caller that asks only wellFormed() must not take a file that could not be read for a good
  // one.
  EXPECT_FALSE(result.wellFormed());
}

}  // namespace
}  // namespace vostrel
