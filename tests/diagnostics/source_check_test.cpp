/*
 * Checks that comparing an 800 file with the sources it was merged from finds each kind of
 * difference and names the right place. Rows of a table pair a set of sources with a file, either
 * as merge would write it or with one deliberate change. Each row is written to a temporary folder
 * and checked, and the totals and the first defect are compared with numbers worked out by hand.
 * Separate tests cover what a plain row cannot: the counts for each source, the limit on the list,
 * a change at every byte of a record, and files that are absent or may not be read.
 */
#include "diagnostics/source_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/prelude.h"

namespace vostrel {
namespace {

struct Source {
  const char* name;  // a file in the folder; "800.fil" names the file checked
  Bytes bytes;
  bool exists = true;
};

// The first defect expected, where the 800 file differs.
struct FirstDefect {
  SourceDefectKind kind;
  std::int64_t block;
  int slot;
  std::int64_t offset;
  FoundAs foundAs = FoundAs::other;
  // A place is the source's index and then the record's index in it, both from 0. In kForty,
  // record 33 of the output is {1, 3}, since a.fil gives the first 30.
  RecordPlace expected = {};
  RecordPlace foundRecord = {};
  // Records not found when the file ends early, or whole blocks too many; 0 in the rows for other
  // kinds.
  std::int64_t count = 0;
};

struct AgainstCase {
  const char* name;
  std::vector<Source> sources;
  Bytes file;  // the 800 file checked, made by the model
  std::int64_t defects;
  // Empty when the row expects no defect; then only the totals are compared.
  std::optional<FirstDefect> first;
  // Unread sources prevent a match even with no defects; skipped ones, such as the output named
  // among its sources, do not.
  std::size_t unread = 0;
  std::size_t skipped = 0;
};

void PrintTo(const AgainstCase& c, std::ostream* os) { *os << c.name; }

Bytes changed(Bytes file, const std::function<void(Bytes&)>& change) {
  change(file);
  return file;
}

// The mark replaces the first byte of record k, so k records are left: with 10 records and k = 4,
// the source gives 0 to 3.
Bytes withEndMarkAt(std::vector<Bytes> list, int k) {
  list[k][0] = 0x00;
  return amaFile(list);
}

std::vector<Bytes> without(std::vector<Bytes> list, int k) {
  list.erase(list.begin() + k);
  return list;
}

// A block is an 8-byte header and 34 slots of 60 bytes: 8 + 34 * 60 = 2048. slotAt(1, 20) is 2048
// + 8 + 1200 = 3256.
constexpr std::int64_t slotAt(std::int64_t block, int slot) { return block * 2048 + 8 + slot * 60; }

// Forty records fill the 34 slots of block 0 and slots 0 to 5 of block 1; slots 6 to 33 there are
// filler. The 20 bytes that end b.fil are too few for a record and are dropped.
const std::vector<Source> kForty = {{"a.fil", amaFile(records(30))},
                                    {"b.fil", amaFile(records(10, 100), Bytes(20, 7))}};
const std::vector<Bytes> kFortyRecords = concat(records(30), records(10, 100));

std::vector<AgainstCase> againstCases() {
  // Defects count slots, so one shift counts many times: without record 5, slots 5 to 39 differ,
  // which is 35; with record 3 repeated, slots 4 to 39 differ, which is 36. The offset of a wrong
  // record is its slot's start even if only byte 59 changed, while touched filler is given by the
  // exact byte. An empty file is a defect even when the sources have no records.
  return {
      {"as_merge_writes", kForty, expectedOutput(kFortyRecords), 0, std::nullopt},
      {"no_records", {{"a.fil", amaFile({})}}, expectedOutput({}), 0, std::nullopt},
      {"end_mark_ends_a_source",
       {{"a.fil", withEndMarkAt(records(10), 4)}, {"b.fil", amaFile(records(3, 50))}},
       expectedOutput(concat(records(4), records(3, 50))),
       0,
       std::nullopt},
      {"output_named_among_the_sources",
       {{"a.fil", amaFile(records(5))}, {"800.fil", {}}},
       expectedOutput(records(5)),
       0,
       std::nullopt,
       0,
       1},
      {"source_missing",
       {{"a.fil", amaFile(records(30))},
        {"gone.fil", {}, false},
        {"b.fil", amaFile(records(10, 100))}},
       expectedOutput(kFortyRecords),
       0,
       std::nullopt,
       1},
      // Each of the two holds the other's record.
      {"records_swapped", kForty,
       expectedOutput(join({records(3),
                            {kFortyRecords[4], kFortyRecords[3]},
                            std::vector<Bytes>(kFortyRecords.begin() + 5, kFortyRecords.end())})),
       2,
       FirstDefect{
           SourceDefectKind::wrongRecord, 0, 3, slotAt(0, 3), FoundAs::next, {0, 3}, {0, 4}}},
      // Every slot after the gap holds the record expected after it; the last, filler.
      {"record_missing", kForty, expectedOutput(without(kFortyRecords, 5)), 35,
       FirstDefect{
           SourceDefectKind::wrongRecord, 0, 5, slotAt(0, 5), FoundAs::next, {0, 5}, {0, 6}}},
      {"record_more", kForty, expectedOutput(concat(kFortyRecords, records(1, 7))), 1,
       FirstDefect{SourceDefectKind::notFiller, 1, 6, slotAt(1, 6)}},
      {"record_repeated", kForty,
       expectedOutput(concat(
           records(4), std::vector<Bytes>(kFortyRecords.begin() + 3, kFortyRecords.end() - 1))),
       36,
       FirstDefect{
           SourceDefectKind::wrongRecord, 0, 4, slotAt(0, 4), FoundAs::previous, {0, 4}, {0, 3}}},
      {"block_renumbered", kForty,
       changed(expectedOutput(kFortyRecords),
               [](Bytes& f) {
                 // The header that belongs to block 2 goes over that of block 1. The records are
                 // untouched, so the one defect is at the block's start, 2048.
                 auto h = test::expectedHeader(2);
                 std::copy(h.begin(), h.end(), f.begin() + 2048);
               }),
       1, FirstDefect{SourceDefectKind::wrongHeader, 1, 0, 2048}},
      {"filler_touched", kForty,
       changed(expectedOutput(kFortyRecords), [](Bytes& f) { f[slotAt(1, 20) + 30] = 0x40; }), 1,
       FirstDefect{SourceDefectKind::notFiller, 1, 20, slotAt(1, 20) + 30}},
      {"record_byte_changed", kForty,
       changed(expectedOutput(kFortyRecords), [](Bytes& f) { f[slotAt(0, 33) + 59] ^= 1; }), 1,
       FirstDefect{SourceDefectKind::wrongRecord, 0, 33, slotAt(0, 33), FoundAs::other, {1, 3}}},
      {"ends_a_block_early", kForty,
       changed(expectedOutput(kFortyRecords), [](Bytes& f) { f.resize(2048); }), 1,
       FirstDefect{SourceDefectKind::endedEarly, 1, 0, 2048, FoundAs::other, {1, 4}, {}, 6}},
      {"empty_file",
       {{"a.fil", amaFile({})}},
       {},
       1,
       FirstDefect{SourceDefectKind::endedEarly, 0, 0, 0}},
      {"block_more", kForty,
       changed(expectedOutput(kFortyRecords),
               [](Bytes& f) {
                 // The added block has the right header for its place and 2040 bytes of filler, so
                 // it is wrong only in being there. It begins at 4096, after the two blocks
                 // expected.
                 auto h = test::expectedHeader(2);
                 f.insert(f.end(), h.begin(), h.end());
                 f.resize(f.size() + 2040, kFiller);
               }),
       1, FirstDefect{SourceDefectKind::extraBlocks, 2, 0, 4096, FoundAs::other, {}, {}, 1}},
      {"part_block_at_the_end", kForty,
       changed(expectedOutput(kFortyRecords), [](Bytes& f) { f.resize(f.size() + 100, kFiller); }),
       1, FirstDefect{SourceDefectKind::partialBlock, 2, 0, 4096}},
  };
}

class source_check : public ::testing::TestWithParam<AgainstCase> {};

TEST_P(source_check, finds_where_the_file_differs_from_what_merge_writes) {
  const AgainstCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir / "800.fil", c.file);
  PathList paths;
  for (const auto& source : c.sources) {
    // The output may be listed as a source too; writing it here would overwrite the file under
    // check.
    if (source.exists && std::string_view(source.name) != "800.fil") {
      test::writeFile(dir / source.name, source.bytes);
    }
    paths.push_back(dir / source.name);
  }
  SourceCheck result = checkAgainstSources(dir / "800.fil", paths);
  ASSERT_FALSE(result.error) << result.error.message();
  EXPECT_EQ(unreadCount(result.notTaken), c.unread);
  // notTaken holds the unread and the skipped sources together, so the skipped are what remains
  // after the unread.
  EXPECT_EQ(result.notTaken.size() - unreadCount(result.notTaken), c.skipped);
  EXPECT_EQ(result.defectCount, c.defects);
  // With a source missing the file can agree with all that was read and still not match, as in the
  // source_missing row.
  EXPECT_EQ(result.matches(), c.defects == 0 && c.unread == 0);
  if (!c.first) return;
  // Stops the test here, since defects[0] may not be read from an empty list.
  ASSERT_FALSE(result.defects.empty());
  const SourceDefect& d = result.defects[0];
  const FirstDefect& want = *c.first;
  EXPECT_EQ(d.kind, want.kind);
  EXPECT_EQ(d.block, want.block);
  EXPECT_EQ(d.slot, want.slot);
  EXPECT_EQ(d.offset, want.offset);
  EXPECT_EQ(d.foundAs, want.foundAs);
  // The expected record is compared only where the row gives one that counts; empty_file, with a
  // count of 0, leaves it out.
  if (want.kind == SourceDefectKind::wrongRecord || want.count > 0) {
    EXPECT_EQ(d.expected, want.expected);
  }
  // foundRecord is compared only if the slot holds a neighbour of the expected record; for other
  // bytes the row names no record found.
  if (want.foundAs == FoundAs::previous || want.foundAs == FoundAs::next) {
    EXPECT_EQ(d.foundRecord, want.foundRecord);
  }
  EXPECT_EQ(d.count, want.count);
}

INSTANTIATE_TEST_SUITE_P(table, source_check, ::testing::ValuesIn(againstCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(source_check, counts_what_each_source_gave) {
  test::TempDir dir;
  test::writeFile(dir / "800.fil", expectedOutput(kFortyRecords));
  for (const auto& s : kForty) test::writeFile(dir / s.name, s.bytes);
  SourceCheck result = checkAgainstSources(dir / "800.fil", {dir / "a.fil", dir / "b.fil"});
  ASSERT_EQ(result.sources.size(), 2u);
  EXPECT_EQ(result.sources[0].records, 30);
  EXPECT_EQ(result.sources[0].end, RecordsEnd::endOfFile);
  EXPECT_EQ(result.sources[1].records, 10);
  EXPECT_EQ(result.sources[1].end, RecordsEnd::shortTail);
  // All 20 odd bytes of b.fil are reported as dropped, and they do not change its count of 10.
  EXPECT_EQ(result.sources[1].dropped, 20u);
  EXPECT_EQ(result.blocks, 2);
  EXPECT_EQ(result.records, 40);
}

// Twenty are listed, every one counted; a long file crosses the reading buffer.
TEST(source_check, lists_the_first_defects_and_counts_all) {
  test::TempDir dir;
  auto many = records(600 * 34);
  test::writeFile(dir / "a.fil", amaFile(many));
  // Without the first record every slot holds the next one, and the last slot holds filler, so all
  // 20400 slots differ. The file is 600 blocks long, 1228800 bytes.
  test::writeFile(dir / "800.fil", expectedOutput(without(many, 0)));
  SourceCheck result = checkAgainstSources(dir / "800.fil", {dir / "a.fil"});
  EXPECT_EQ(result.defects.size(), 20u);
  EXPECT_EQ(result.defectCount, 600 * 34);
  // The last one listed is the twentieth, for slot 19, not the last one in the file.
  EXPECT_EQ(result.defects.back().foundAs, FoundAs::next);
}

// Whichever of a record's 60 bytes differs, the slot is named, in a run of equal records.
TEST(source_check, finds_a_change_in_any_byte_of_a_record) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(kFortyRecords));
  for (std::size_t at = 0; at < 60; ++at) {
    SCOPED_TRACE(at);
    // The file is written anew each time, so only one byte differs in each pass. Slot 20 covers
    // bytes 1208 to 1267 of block 0.
    test::writeFile(dir / "800.fil", changed(expectedOutput(kFortyRecords),
                                             [&](Bytes& f) { f[slotAt(0, 20) + at] ^= 0x10; }));
    SourceCheck result = checkAgainstSources(dir / "800.fil", {dir / "a.fil"});
    // Ends the test at the first byte that gives another count, before defects[0] is read.
    ASSERT_EQ(result.defectCount, 1);
    EXPECT_EQ(result.defects[0].slot, 20);
  }
}

TEST(source_check, file_not_there_is_an_error) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  // 800.fil was never written. The error alone must keep matches() false, so that a check that
  // could not run is not taken for agreement.
  SourceCheck result = checkAgainstSources(dir / "800.fil", {dir / "a.fil"});
  EXPECT_TRUE(result.error);
  EXPECT_FALSE(result.matches());
}

// As a user, a source that the user may not read is named not read, with its reason.
TEST(source_check, source_the_user_may_not_read_is_not_read) {
#ifdef _WIN32
  GTEST_SKIP() << "file permissions are POSIX modes";
#endif
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  test::writeFile(dir / "800.fil", expectedOutput(records(3)));
  std::filesystem::permissions(dir / "a.fil", std::filesystem::perms::none);
  // Root can read a file whatever its mode, so the check runs without privileges. The lambda
  // returns what went wrong, or an empty string if all is as expected; its return type is spelled
  // out because the returns differ in type.
  EXPECT_TRUE(test::asUnprivileged([&]() -> std::string {
    SourceCheck result = checkAgainstSources(dir / "800.fil", {dir / "a.fil"});
    if (result.matches()) return "matches";
    // The size is tested first because the next step reads notTaken[0].
    if (result.notTaken.size() != 1) return "not named unread";
    if (result.notTaken[0].reason != std::errc::permission_denied)
      return result.notTaken[0].reason.message();
    return {};
  }));
}

}  // namespace
}  // namespace vostrel
