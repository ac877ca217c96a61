// The check shared between threads must find exactly what it finds on one thread: the
// rows are where the sources' sizes foretell wrongly where a share begins, or where a
// share finds what the shares' joining must carry over.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "diagnostics/source_check.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

struct Source {
  std::string name;  // a file in the folder; "800.fil" names the file checked
  Bytes bytes;
  bool exists = true;
  // A folder is made at this path instead of a file, so bytes are never written and the source
  // gives no records.
  bool folder = false;
};

using Records = std::vector<Bytes>;

struct SharedCase {
  const char* name;
  std::vector<Source> sources;
  Bytes file;  // the 800 file checked
  // Passed as .most for the shared run; the run it is compared with has .most = 1. Rows that want
  // three or four shares set it themselves.
  unsigned threads = 2;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a test fails;
// without it the raw bytes of the object would be dumped.
void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

// 304 records in 9 blocks: two threads split at block 4, record 136 (b.fil's 36th);
// three at blocks 3 and 6, records 102 and 204 (b.fil's 2nd, c.fil's 4th).
Records aRecords() { return records(100); }
Records bRecords() { return records(100, 1000); }
Records cRecords() { return records(104, 2000); }
// A block holds 34 records and 4 * 34 = 136. This stays the split, inside b.fil, only while the
// three counts above are 100, 100 and 104.
constexpr int kSplit = 136;

std::vector<Source> threeSources() {
  return {{"a.fil", amaFile(aRecords())},
          {"b.fil", amaFile(bRecords())},
          {"c.fil", amaFile(cRecords())}};
}

// What merge takes from the sources, in order.
Records takenFrom(const std::vector<Source>& sources) {
  Records all;
  for (const auto& s : sources) {
    // A source that is missing, a folder or 800.fil itself adds nothing, and the records after it
    // follow on without a gap.
    if (s.exists && !s.folder && s.name != "800.fil") all = concat(all, test::recordsOf(s.bytes));
  }
  return all;
}

// The list is taken by value, so the caller's sources stay whole for the other rows. A changed
// list needs its own outputOf, since the change can alter which records are taken.
std::vector<Source> withChange(std::vector<Source> sources, std::size_t k,
                               const std::function<void(Bytes&)>& change) {
  change(sources[k].bytes);
  return sources;
}

// Records are counted from 0 and lie 62 bytes apart, so record 20 gets its zero at byte 64 + 62 *
// 20 = 1304. That record and those after it in the file are no longer taken, while the file's size
// stays as it was.
std::function<void(Bytes&)> endMarkAt(int record) {
  return [record](Bytes& b) { b[64 + 62 * record] = 0x00; };
}

// The new source goes in before index at: with 1 it stands between a.fil and b.fil, with 2 between
// b.fil and c.fil. As the split falls inside b.fil, that puts it before or after the split.
std::vector<Source> withSource(std::vector<Source> sources, std::size_t at, Source s) {
  sources.insert(sources.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
  return sources;
}

// The 800 file of the sources' records, as changed.
Bytes outputOf(const std::vector<Source>& sources,
               const std::function<void(Records&)>& change = {}) {
  Records all = takenFrom(sources);
  // Calling an empty std::function would throw, hence the test. The change is made to the records
  // before the file is built, so headers and filler still fit and only the record slots are wrong.
  if (change) change(all);
  return expectedOutput(all);
}

// Cuts the file or pads it with filler. A block added this way is filler from its first byte and
// has no header.
Bytes resized(Bytes file, std::size_t size) {
  file.resize(size, kFiller);
  return file;
}

// The files hold 1, 2 and 3 records in turn, so 300 of them give 600 records in 18 blocks, and end
// in 0 to 4 odd bytes. With markedFile = -1 none is marked; file 150 has a single record, so
// marking it leaves 599.
std::vector<Source> smallFiles(int count, int markedFile) {
  std::vector<Source> files;
  for (int i = 0; i < count; ++i) {
    Records r = records(1 + i % 3, 10 * i);
    if (i == markedFile) r[0][0] = 0x00;
    files.push_back({"s" + std::to_string(i) + ".fil", amaFile(r, Bytes(i % 5, 9))});
  }
  return files;
}

std::vector<SharedCase> sharedCases() {
  const auto three = threeSources();
  auto swap = [](int x, int y) { return [=](Records& r) { std::swap(r[x], r[y]); }; };
  auto drop = [](int x) { return [=](Records& r) { r.erase(r.begin() + x); }; };
  // The marks in b.fil at 20, 36 and 60 leave 224, 240 and 264 records in all. With 36, b.fil
  // gives records 100 to 135, so c.fil's first record is the first of block 4.
  const auto markedBefore = withChange(three, 1, endMarkAt(20));
  const auto markedAt = withChange(three, 1, endMarkAt(36));
  const auto markedAfter = withChange(three, 1, endMarkAt(60));
  // Only 50 records of a.fil are taken, so all that follows comes 50 places earlier: record 136 is
  // now b.fil's 86 instead of its 36.
  const auto markedEarlier = withChange(three, 0, endMarkAt(50));
  // Twenty bytes are less than the 62 between records: they add to the file's size but give no
  // record.
  const auto tail = withChange(three, 0, [](Bytes& b) { b.resize(b.size() + 20, 3); });
  const auto shortOne = withSource(three, 1, {"short.fil", Bytes(30, 5)});
  const auto gone = withSource(three, 1, {"gone.fil", {}, false});
  const auto goneAfter = withSource(three, 2, {"gone.fil", {}, false});
  // The inner call runs first, on the unchanged list, and gives a, before, b, after, c. Inserting
  // before.fil first would make index 2 fall ahead of b.fil, and both folders would stand before
  // the split.
  const auto folders = withSource(withSource(three, 2, {"after.fil", {}, true, true}), 1,
                                  {"before.fil", {}, true, true});
  const auto output = withSource(three, 1, {"800.fil", {}});
  // b.fil begins at record 136, the first of block 4: the share begins a block later.
  const std::vector<Source> atFileStart = {{"a.fil", amaFile(records(136))},
                                           {"b.fil", amaFile(bRecords())},
                                           {"c.fil", amaFile(records(68, 2000))}};
  // Flips one bit in count records, step apart. With (0, 2, 30) the last is record 58, so all 30
  // are in the first share, above the 20 listed. With (0, 10, 30) the three shares get 11, 10 and
  // 9.
  auto flip = [](int first, int step, int count) {
    return [=](Records& r) {
      for (int i = 0; i < count; ++i) r[first + step * i][5] ^= 1;
    };
  };
  // Each ends its records with a mark and zeros; b.fil's zeros begin long after its mark.
  auto marksAtTheEnd = [](Records r, int after) {
    Bytes file = amaFile(r, Bytes(62 * 12, 0));
    endMarkAt(after)(file);
    return file;
  };
  // The zeros fill twelve record places in each file, so by size the sources seem to hold 112 +
  // 112 + 116 = 340 records, while 304 are taken.
  const std::vector<Source> endedByMarks = {{"a.fil", marksAtTheEnd(aRecords(), 100)},
                                            {"b.fil", marksAtTheEnd(bRecords(), 100)},
                                            {"c.fil", marksAtTheEnd(cRecords(), 104)}};
  // b.fil gives 20 records, though 80 more lie between its mark and its zeros. Where the zeros
  // begin therefore does not tell where the source ends.
  const std::vector<Source> markLongBeforeZeros = {{"a.fil", amaFile(aRecords())},
                                                   {"b.fil", marksAtTheEnd(bRecords(), 20)},
                                                   {"c.fil", amaFile(cRecords())}};
  const auto small = smallFiles(300, -1);
  const auto smallMarked = smallFiles(300, 150);
  const Bytes plain = outputOf(three);
  // Rows state no expected defects, as the one-thread run supplies them. Of the cut files, 3 *
  // 2048 leaves fewer blocks than the first share's four, and 6 * 2048 + 100 leaves blocks 4 and 5
  // whole with 100 bytes of block 6.
  return {
      {"as_merge_writes", three, plain},
      {"as_merge_writes_in_three_shares", three, plain, 3},
      {"end_mark_before_the_split_in_the_file_it_cuts", markedBefore, outputOf(markedBefore)},
      {"end_mark_at_the_split", markedAt, outputOf(markedAt)},
      {"end_mark_after_the_split", markedAfter, outputOf(markedAfter)},
      {"end_mark_in_a_file_before_the_split", markedEarlier, outputOf(markedEarlier)},
      {"short_tail_before_the_split", tail, outputOf(tail)},
      {"sources_ended_by_a_mark_and_zeros", endedByMarks, outputOf(endedByMarks)},
      {"sources_ended_by_a_mark_and_zeros_record_missing_at_the_split", endedByMarks,
       outputOf(endedByMarks, drop(kSplit))},
      {"mark_long_before_the_zeros", markLongBeforeZeros, outputOf(markLongBeforeZeros)},
      {"source_shorter_than_its_leading_part", shortOne, outputOf(shortOne)},
      {"source_missing_before_the_split", gone, outputOf(gone)},
      {"source_missing_after_the_split", goneAfter, outputOf(goneAfter)},
      {"folders_before_and_after_the_split", folders, outputOf(folders)},
      {"output_named_before_the_split", output, outputOf(output)},
      {"record_missing_at_the_split", three, outputOf(three, drop(kSplit))},
      {"record_missing_before_the_split", three, outputOf(three, drop(kSplit - 1))},
      {"records_swapped_across_the_split", three, outputOf(three, swap(kSplit - 1, kSplit))},
      {"records_swapped_in_the_first_share", three, outputOf(three, swap(10, 11))},
      {"records_swapped_in_the_second_share", three, outputOf(three, swap(200, 201))},
      {"last_slot_of_a_share_holds_the_next_record", three,
       outputOf(three, [](Records& r) { r[kSplit - 1] = r[kSplit]; })},
      {"first_slot_of_a_share_holds_the_record_before", three,
       outputOf(three, [](Records& r) { r[kSplit] = r[kSplit - 1]; })},
      {"split_where_a_file_begins", atFileStart, outputOf(atFileStart)},
      {"split_where_a_file_begins_record_missing_there", atFileStart,
       outputOf(atFileStart, drop(136))},
      {"split_where_a_file_begins_slot_holds_the_record_before", atFileStart,
       outputOf(atFileStart, [](Records& r) { r[170] = r[169]; })},
      {"last_slot_of_a_share_changed", three,
       outputOf(three, [](Records& r) { r[kSplit - 1][30] ^= 1; })},
      {"more_defects_in_the_first_share_than_listed", three, outputOf(three, flip(0, 2, 30))},
      {"defects_listed_from_both_shares", three, outputOf(three, flip(20, 8, 15))},
      {"defects_in_three_shares_more_than_listed", three, outputOf(three, flip(0, 10, 30)), 3},
      {"block_more", three, resized(plain, plain.size() + 2048)},
      {"blocks_fewer_than_the_first_share", three, resized(plain, 3 * 2048)},
      {"cut_short_in_the_second_share", three, resized(plain, 6 * 2048 + 100)},
      {"header_wrong_after_the_split", three,
       [&] {
         Bytes f = plain;
         // Byte 7 is the last of the block's 8 header bytes, and block 5 is the second one after
         // the split.
         f[5 * 2048 + 7] ^= 1;
         return f;
       }()},
      {"many_small_files", small, outputOf(small), 4},
      {"many_small_files_one_ended_by_a_mark", smallMarked, outputOf(smallMarked), 4},
  };
}

void expectSameDefects(const SourceCheck& shared, const SourceCheck& alone) {
  EXPECT_EQ(shared.defectCount, alone.defectCount);
  // The count may be larger than the list, so both are compared. A failed ASSERT leaves this
  // function only; it keeps the loop from reading past the shorter list.
  ASSERT_EQ(shared.defects.size(), alone.defects.size());
  for (std::size_t i = 0; i < alone.defects.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(shared.defects[i] == alone.defects[i]);
  }
}

// Entries are compared place by place, so the shared check must give them in the same order as one
// thread does, with the same index into the paths.
void expectSameFiles(const NotTakenList& shared, const NotTakenList& alone) {
  ASSERT_EQ(shared.size(), alone.size());
  for (std::size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(shared[i].index, alone[i].index);
    EXPECT_EQ(shared[i].path, alone[i].path);
    EXPECT_EQ(shared[i].kind, alone[i].kind);
    EXPECT_EQ(shared[i].reason, alone[i].reason);
    EXPECT_EQ(shared[i].records, alone[i].records);
  }
}

void expectSameCheck(const SourceCheck& shared, const SourceCheck& alone) {
  EXPECT_EQ(shared.error, alone.error);
  expectSameFiles(shared.notTaken, alone.notTaken);
  ASSERT_EQ(shared.sources.size(), alone.sources.size());
  for (std::size_t i = 0; i < alone.sources.size(); ++i) {
    SCOPED_TRACE(i);
    // The split cuts through b.fil in many rows, yet its count, its end and its dropped bytes must
    // be those of the whole file.
    EXPECT_EQ(shared.sources[i].records, alone.sources[i].records);
    EXPECT_EQ(shared.sources[i].end, alone.sources[i].end);
    EXPECT_EQ(shared.sources[i].dropped, alone.sources[i].dropped);
  }
  EXPECT_EQ(shared.blocks, alone.blocks);
  EXPECT_EQ(shared.records, alone.records);
  expectSameDefects(shared, alone);
}

class source_check_shared : public ::testing::TestWithParam<SharedCase> {};

TEST_P(source_check_shared, finds_what_one_thread_finds) {
  const SharedCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir / "800.fil", c.file);
  PathList paths;
  for (const auto& source : c.sources) {
    if (source.folder) std::filesystem::create_directory(dir / source.name);
    // Writing a source named 800.fil would replace the file under check with that source's empty
    // bytes.
    if (source.exists && !source.folder && source.name != "800.fil") {
      test::writeFile(dir / source.name, source.bytes);
    }
    // The path is passed even when nothing was made there; that is how missing sources reach the
    // check.
    paths.push_back(dir / source.name);
  }
  const SourceCheck alone = checkAgainstSources(dir / "800.fil", paths, 20, {.most = 1});
  // Both runs get the same limit of 20 listed defects, so the lists can be compared entry by
  // entry. The files here are small: nine blocks are 18432 bytes.
  const SourceCheck shared =
      checkAgainstSources(dir / "800.fil", paths, 20, {.most = c.threads, .leastBytes = 0});
  expectSameCheck(shared, alone);
}

INSTANTIATE_TEST_SUITE_P(table, source_check_shared, ::testing::ValuesIn(sharedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel
