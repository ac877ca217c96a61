#include "diagnostics/repeat_finder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <tuple>

#include "diagnostics/run_repeats.h"
#include "platform/run_error.h"
#include "support/prelude.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vostrel {
namespace {

// A run as the tests spell it: places by list position and record number.
struct Seen {
  std::size_t file;
  std::int64_t record;
  std::size_t originalFile;
  std::int64_t original;
  std::int64_t length;
  int step = 1;
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& r) {
  return os << "{" << r.file << ":" << r.record << " repeats " << r.originalFile << ":"
            << r.original << ", " << r.length << " records, step " << r.step << "}";
}

Bytes changed(Bytes record, std::size_t at) {
  record[at] ^= 0x5A;
  return record;
}

std::uint64_t oneHashForAll(CarriedView) { return 42; }
std::uint64_t hashOfFirstByte(CarriedView bytes) { return bytes[0] % 3; }

// Searches the files as given and keeps the runs, checking each run's head bytes.
struct Search {
  RepeatReport report;
  std::vector<Seen> runs;

  Search(const PathList& paths, const std::vector<std::vector<Bytes>>& content,
         const RepeatOptions& options = {}) {
    report = findRepeatedRecords(
        paths,
        [&](const RepeatRun& r) {
          runs.push_back(
              {r.first.file, r.first.record, r.original.file, r.original.record, r.length, r.step});
          if (r.first.file < content.size()) {
            const Bytes& first = content[r.first.file][static_cast<std::size_t>(r.first.record)];
            EXPECT_TRUE(std::equal(r.head.begin(), r.head.end(), first.begin()));
          }
        },
        options);
  }
};

struct RepeatCase {
  const char* name;
  std::vector<std::vector<Bytes>> files;  // written as f0.fil, f1.fil, ...
  std::vector<int> list;                  // the files as given, by number
  std::vector<Seen> runs;
  std::int64_t repeated;
  RecordHash hash = hashCarried;
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class repeat_finder : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(repeat_finder, reports_runs_of_records_equal_to_earlier_ones) {
  const RepeatCase& c = GetParam();
  test::TempDir dir;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    test::writeFile(dir / ("f" + std::to_string(i) + ".fil"), amaFile(c.files[i]));
  }
  PathList paths;
  std::vector<std::vector<Bytes>> content;
  std::int64_t total = 0;
  for (int i : c.list) {
    paths.push_back(dir / ("f" + std::to_string(i) + ".fil"));
    content.push_back(c.files[static_cast<std::size_t>(i)]);
    total += static_cast<std::int64_t>(content.back().size());
  }
  Search search(paths, content, {.hash = c.hash});
  EXPECT_EQ(search.runs, c.runs);
  EXPECT_EQ(search.report.records, total);
  EXPECT_EQ(search.report.repeated, c.repeated);
  EXPECT_TRUE(search.report.unread.empty());
  EXPECT_FALSE(search.report.error);
}

const Bytes kRecord = test::record(7);

INSTANTIATE_TEST_SUITE_P(
    table, repeat_finder,
    ::testing::Values(
        RepeatCase{"no_repeats", {records(20), records(20, 100)}, {0, 1}, {}, 0},
        RepeatCase{"run_repeated_across_two_files",
                   {records(30), join({records(5, 1000), records(10, 12), records(5, 2000)})},
                   {0, 1},
                   {{1, 5, 0, 12, 10}},
                   10},
        RepeatCase{"repeat_inside_one_file",
                   {join({records(10), records(3, 4), records(2, 50)})},
                   {0},
                   {{0, 10, 0, 4, 3}},
                   3},
        RepeatCase{"same_file_given_twice", {records(40)}, {0, 0}, {{1, 0, 0, 0, 40}}, 40},
        // A third copy repeats the first, where the records stood first.
        RepeatCase{"same_file_three_times",
                   {records(5)},
                   {0, 0, 0},
                   {{1, 0, 0, 0, 5}, {2, 0, 0, 0, 5}},
                   10},
        RepeatCase{"only_byte_59_differs", {{kRecord}, {changed(kRecord, 59)}}, {0, 1}, {}, 0},
        // With every hash equal, only the comparison of all 60 bytes tells them apart.
        RepeatCase{"only_byte_59_differs_under_one_hash",
                   {{kRecord}, {changed(kRecord, 59)}},
                   {0, 1},
                   {},
                   0,
                   oneHashForAll},
        RepeatCase{"only_byte_0_differs_under_one_hash",
                   {{kRecord}, {changed(kRecord, 0)}},
                   {0, 1},
                   {},
                   0,
                   oneHashForAll},
        // Bytes 60 and 61 are not carried: billing sees the same bytes twice.
        RepeatCase{"only_bytes_60_and_61_differ",
                   {{kRecord}, {changed(changed(kRecord, 60), 61)}},
                   {0, 1},
                   {{1, 0, 0, 0, 1}},
                   1},
        RepeatCase{"hash_collision_is_no_repeat",
                   {records(20), records(20, 100)},
                   {0, 1},
                   {},
                   0,
                   oneHashForAll},
        RepeatCase{"collisions_hide_no_repeat",
                   {records(20), join({records(3, 500), records(4, 6), records(3, 600)})},
                   {0, 1},
                   {{1, 3, 0, 6, 4}},
                   4,
                   hashOfFirstByte},
        // Originals out of order break the run where they jump.
        RepeatCase{"originals_out_of_order",
                   {records(10), join({records(3, 5), records(2, 1)})},
                   {0, 1},
                   {{1, 0, 0, 5, 3}, {1, 3, 0, 1, 2}},
                   5},
        RepeatCase{"one_record_repeated_in_a_row",
                   {{kRecord, kRecord, kRecord, kRecord}, {kRecord}},
                   {0, 1},
                   {{0, 1, 0, 0, 3, 0}, {1, 0, 0, 0, 1}},
                   4},
        // Originals in two files do not make one run, even where the numbers would.
        RepeatCase{"originals_in_different_files",
                   {records(1, 1), join({records(1, 2), records(1, 3)}), records(1, 1),
                    join({records(1, 1), records(1, 3)})},
                   {0, 1, 2, 3},
                   {{2, 0, 0, 0, 1}, {3, 0, 0, 0, 1}, {3, 1, 1, 1, 1}},
                   3},
        RepeatCase{"run_does_not_cross_into_the_next_file",
                   {records(10), records(4), records(4, 4)},
                   {0, 1, 2},
                   {{1, 0, 0, 0, 4}, {2, 0, 0, 4, 4}},
                   8}),
    [](const auto& info) { return std::string(info.param.name); });

// The search that follows a run, over the records of the new 800.fil by slot, finds what a
// search of the files finds: as many repeats, and the same first range. Its keys sorted
// alone, or by two threads as on a large input.
void expectFirstRangeAfterRun(const RepeatCase& c, const RepeatOptions& options) {
  test::TempDir dir;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    test::writeFile(dir / ("f" + std::to_string(i) + ".fil"), amaFile(c.files[i]));
  }
  PathList paths;
  std::int64_t total = 0;
  for (int i : c.list) {
    paths.push_back(dir / ("f" + std::to_string(i) + ".fil"));
    total += static_cast<std::int64_t>(c.files[static_cast<std::size_t>(i)].size());
  }
  RunOptions run{.output = dir / "800.fil"};
  RunRepeatSearch search(run, paths.size(), options);
  const auto result = ConversionRun(std::move(run)).run(paths);
  ASSERT_TRUE(result.blockCount);
  search.ran(result);
  const auto found = search.findRepeats();
  if (c.runs.empty()) {
    EXPECT_FALSE(found) << "no repeats, nothing to tell";
    return;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(found->repeated, c.repeated);
  EXPECT_EQ(found->records, total);
  const RepeatRun& r = found->first;
  EXPECT_EQ(
      (Seen{r.first.file, r.first.record, r.original.file, r.original.record, r.length, r.step}),
      c.runs.front());
}

TEST_P(repeat_finder, after_a_run_finds_the_same_first_range) {
  expectFirstRangeAfterRun(GetParam(), {.hash = GetParam().hash});
}

TEST_P(repeat_finder, after_a_run_sorted_by_two_threads_finds_the_same_first_range) {
  expectFirstRangeAfterRun(GetParam(), {.hash = GetParam().hash, .aloneUpTo = 0});
}

// An output of a few of the search's reads: the repeats and their originals stand in
// different ones, the originals across the end of the first.
class repeat_finder_buffers : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(repeat_finder_buffers, after_a_run_finds_repeats_across_them) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(30000)));
  test::writeFile(dir / "b.fil", amaFile(join({records(5000, 15000), records(3, 90000)})));
  const PathList paths = {dir / "a.fil", dir / "b.fil"};
  RunOptions options{.output = dir / "800.fil"};
  RunRepeatSearch search(options, paths.size(), {.aloneUpTo = GetParam()});
  const auto result = ConversionRun(std::move(options)).run(paths);
  ASSERT_TRUE(result.blockCount);
  search.ran(result);
  const auto found = search.findRepeats();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->repeated, 5000);
  EXPECT_EQ(found->records, 35003);
  const RepeatRun& r = found->first;
  EXPECT_EQ(
      (Seen{r.first.file, r.first.record, r.original.file, r.original.record, r.length, r.step}),
      (Seen{1, 0, 0, 15000, 5000}));
}

// The keys sorted by one thread, and by two.
INSTANTIATE_TEST_SUITE_P(table, repeat_finder_buffers,
                         ::testing::Values(std::int64_t{1} << 30, 0), [](const auto& info) {
                           return info.param == 0 ? std::string("sorted_by_two_threads")
                                                  : std::string("sorted_alone");
                         });

// A run that puts no 800.fil in place tells nothing, and its search ends with it.
TEST(repeat_finder, after_a_failed_run_tells_nothing) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(join({records(3), records(3)})));
  RunOptions options{.output = dir / "missing" / "800.fil"};
  RunRepeatSearch search(options, 1);
  const auto result = ConversionRun(std::move(options)).run({dir / "a.fil"});
  EXPECT_FALSE(result.blockCount);
  search.ran(result);
  EXPECT_FALSE(search.findRepeats());
}

// What becomes of 800.fil between the run and its search.
struct AfterRunCase {
  const char* name;
  std::function<void(const std::filesystem::path& output)> meanwhile;
};

void PrintTo(const AfterRunCase& c, std::ostream* os) { *os << c.name; }

class repeat_finder_after_run : public ::testing::TestWithParam<AfterRunCase> {};

// The search tells only of the 800.fil that the run wrote: another put in its place, even
// with the same records, or the same one written again, is not searched.
TEST_P(repeat_finder_after_run, tells_nothing_of_another_800_fil) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(join({records(3), records(3)})));
  RunOptions options{.output = dir / "800.fil"};
  RunRepeatSearch search(options, 1);
  const auto result = ConversionRun(std::move(options)).run({dir / "a.fil"});
  ASSERT_TRUE(result.blockCount);
  search.ran(result);
  ASSERT_TRUE(search.findRepeats()) << "the file as the run wrote it has repeats";
  GetParam().meanwhile(dir / "800.fil");
  EXPECT_FALSE(search.findRepeats());
}

INSTANTIATE_TEST_SUITE_P(
    table, repeat_finder_after_run,
    ::testing::Values(
        AfterRunCase{"replaced_by_a_copy",
                     [](const std::filesystem::path& output) {
                       const auto bytes = test::readFile(output);
                       test::writeFile(output.parent_path() / "copy", bytes);
                       std::filesystem::rename(output.parent_path() / "copy", output);
                     }},
        AfterRunCase{"written_again_in_place",
                     [](const std::filesystem::path& output) {
                       const auto bytes = test::readFile(output);
                       const auto before = std::filesystem::last_write_time(output);
                       test::writeFile(output, bytes);
                       std::filesystem::last_write_time(output, before + std::chrono::seconds(2));
                     }},
        AfterRunCase{"removed",
                     [](const std::filesystem::path& output) { std::filesystem::remove(output); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Each repeat of each run, one by one, against a plain search of every record kept in a
// map.
void expectAsPlainSearch(const PathList& paths, const std::vector<std::vector<Bytes>>& content,
                         const RepeatOptions& options) {
  using Pair = std::pair<RecordPlace, RecordPlace>;
  const auto plain = test::plainRepeats(content);
  std::vector<Pair> expected;
  for (const auto& [at, original] : plain) {
    expected.emplace_back(RecordPlace{at.file, at.record},
                          RecordPlace{original.file, original.record});
  }
  Search search(paths, content, options);
  std::vector<Pair> found;
  for (const Seen& run : search.runs) {
    for (std::int64_t k = 0; k < run.length; ++k) {
      found.emplace_back(RecordPlace{run.file, run.record + k},
                         RecordPlace{run.originalFile, run.original + k * run.step});
    }
  }
  EXPECT_TRUE(found == expected) << found.size() << " repeats found, " << expected.size()
                                 << " expected";
  std::vector<Seen> runs;
  for (const auto& r : test::runsOf(plain)) {
    runs.push_back(
        {r.first.file, r.first.record, r.original.file, r.original.record, r.length, r.step});
  }
  EXPECT_EQ(search.runs, runs);
  EXPECT_EQ(search.report.repeated, static_cast<std::int64_t>(expected.size()));
}

// On random files drawn from a few records, so that repeats of all kinds abound.
TEST(repeat_finder_model, every_repeat_and_its_original_as_a_plain_search_finds_them) {
  const std::vector<RecordHash> hashes = {hashCarried, oneHashForAll, hashOfFirstByte};
  for (unsigned seed = 0; seed < 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    test::TempDir dir;
    std::vector<std::vector<Bytes>> files(1 + static_cast<std::size_t>(below(3)));
    for (std::size_t f = 0; f < files.size(); ++f) {
      for (int i = below(60); i > 0; --i) {
        Bytes r = test::record(below(6));
        if (below(4) == 0) r[60 + below(2)] ^= 1;  // not carried, so still the same
        files[f].push_back(r);
      }
      test::writeFile(dir / ("f" + std::to_string(f) + ".fil"), amaFile(files[f]));
    }
    PathList paths;
    std::vector<std::vector<Bytes>> content;
    for (int i = 1 + below(4); i > 0; --i) {
      auto f = static_cast<std::size_t>(below(static_cast<int>(files.size())));
      paths.push_back(dir / ("f" + std::to_string(f) + ".fil"));
      content.push_back(files[f]);
    }
    // Every fourth search is helped by a second thread from its second file on.
    expectAsPlainSearch(
        paths, content,
        {.hash = hashes[seed % hashes.size()], .aloneUpTo = seed % 4 ? 1 << 20 : 1});
  }
}

// Enough records that the keys are sorted by their bytes, not by comparison, and that
// many look-ups wait ahead at once, alone and helped by a second thread after the first
// file; with keys of 12 bits, so that records of one key that differ abound too; and with
// keys all of one top byte, too many for the sort's scratch, so that they are split in
// place first.
TEST(repeat_finder_model, a_large_search_as_a_plain_search_finds_it) {
  std::mt19937 random(7);
  test::TempDir dir;
  std::vector<std::vector<Bytes>> files(3);
  for (std::size_t f = 0; f < files.size(); ++f) {
    // Runs of records in a row, from a pool of 20,000, so that repeats come in runs.
    while (files[f].size() < 12'000) {
      const int from = static_cast<int>(random() % 20'000);
      for (int k = 0; k < 8; ++k) files[f].push_back(test::record(from + k));
    }
    test::writeFile(dir / ("f" + std::to_string(f) + ".fil"), amaFile(files[f]));
  }
  const PathList paths = {dir / "f0.fil", dir / "f1.fil", dir / "f2.fil"};
  expectAsPlainSearch(paths, files, {});
  expectAsPlainSearch(paths, files, {.aloneUpTo = 10'000});
  expectAsPlainSearch(paths, files, {.hash = [](CarriedView bytes) {
                        return hashCarried(bytes) & 0xFFF0'0000'FFFF'FFFF;
                      }});
  expectAsPlainSearch(
      paths, files,
      {.hash = [](CarriedView bytes) { return hashCarried(bytes) & 0x00FF'FFFF'FFFF'FFFF; },
       .aloneUpTo = 10'000});
}

TEST(repeat_finder_files, names_files_not_read_and_searches_the_rest) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(8)));
  std::filesystem::create_directory(dir / "folder.fil");
  PathList paths = {dir / "a.fil", dir / "missing.fil", dir / "folder.fil"};
#ifndef _WIN32
  // A pipe cannot be read a second time; it is not even opened, so nothing waits on it.
  ASSERT_EQ(::mkfifo((dir / "pipe.fil").c_str(), 0600), 0);
  paths.push_back(dir / "pipe.fil");
#endif
  paths.push_back(dir / "a.fil");
  Search search(paths, {});
  EXPECT_EQ(search.runs, (std::vector<Seen>{{paths.size() - 1, 0, 0, 0, 8}}));
  EXPECT_EQ(search.report.records, 16);
  std::vector<std::tuple<std::filesystem::path, std::error_code>> unread;
  for (const auto& file : search.report.unread) unread.emplace_back(file.path, file.reason);
  std::vector<std::tuple<std::filesystem::path, std::error_code>> expected = {
      {dir / "missing.fil", std::make_error_code(std::errc::no_such_file_or_directory)},
      {dir / "folder.fil", std::make_error_code(std::errc::is_a_directory)}};
#ifndef _WIN32
  expected.emplace_back(dir / "pipe.fil", RunError::sourceNotRereadable);
#endif
  EXPECT_EQ(unread, expected);
}

// Another program changes a file while the search reads it, at the n-th call of the hash
// seam, which runs once per record in each of the two passes, between reading the record
// and keeping or looking up its hash. The file is named as changed and takes no part: its
// repeats are not listed or counted, and it holds no original, so the others' repeats are
// found as if it were not in the list.
void cutToTenRecords(const std::filesystem::path& file) {
  std::filesystem::resize_file(file, 64 + 62 * 10);
}
void appendTwoRecords(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  for (const auto& r : records(2, 1)) out.write(reinterpret_cast<const char*>(r.data()), 62);
}
// As a copy still running would: the same bytes, or others of the same length, and only
// the last write tells.
void touch(const std::filesystem::path& file) {
  auto written = std::filesystem::last_write_time(file);
  std::filesystem::last_write_time(file, written + std::chrono::seconds(5));
}
void rewriteWithOtherRecords(const std::filesystem::path& file) {
  auto written = std::filesystem::last_write_time(file);
  test::writeFile(file, amaFile(records(5, 50)));
  std::filesystem::last_write_time(file, written + std::chrono::seconds(5));
}

struct ChangedCase {
  const char* name;
  std::vector<int> sizes;  // records of f0.fil, f1.fil, ..., each from record 0
  std::vector<int> list;   // the files as given, by number
  int atCall;
  void (*change)(const std::filesystem::path&);
  int changed;  // the file changed, by number
  std::vector<Seen> runs;
  std::int64_t records;
  std::int64_t repeated;
};

void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.name; }

class repeat_finder_changed : public ::testing::TestWithParam<ChangedCase> {};

TEST_P(repeat_finder_changed, file_changed_while_searched_is_named_and_takes_no_part) {
  const ChangedCase& c = GetParam();
  test::TempDir dir;
  auto fileNumbered = [&](int f) { return dir / ("f" + std::to_string(f) + ".fil"); };
  for (std::size_t f = 0; f < c.sizes.size(); ++f)
    test::writeFile(fileNumbered(static_cast<int>(f)), amaFile(records(c.sizes[f])));
  PathList paths;
  for (int f : c.list) paths.push_back(fileNumbered(f));
  int hashed = 0;
  auto changeOnce = [&](CarriedView bytes) {
    if (hashed++ == c.atCall) c.change(fileNumbered(c.changed));
    return hashCarried(bytes);
  };
  Search search(paths, {}, {.hash = changeOnce});
  EXPECT_EQ(search.runs, c.runs);
  EXPECT_EQ(search.report.records, c.records) << "a file named as not read is not counted";
  EXPECT_EQ(search.report.repeated, c.repeated);
  ASSERT_EQ(search.report.unread.size(), 1u);
  EXPECT_EQ(search.report.unread[0].path, fileNumbered(c.changed));
  EXPECT_EQ(search.report.unread[0].reason, RunError::sourceChanged);
}

INSTANTIATE_TEST_SUITE_P(
    table, repeat_finder_changed,
    ::testing::Values(
        // f1 repeats f0 whole; f0 loses half its records in the first pass, at f1's first.
        ChangedCase{"record_cut_off_on_disk", {20, 20}, {0, 1}, 20, cutToTenRecords, 0, {}, 20, 0},
        // A file that grows is read as long as it was, and named.
        ChangedCase{"file_grows", {3}, {0}, 0, appendTwoRecords, 0, {}, 0, 0},
        // Same length, other bytes, between the passes: named instead of trusting what the
        // first pass kept; f1 no longer repeats f0.
        ChangedCase{"rewritten_between_the_passes",
                    {5, 5},
                    {0, 1},
                    10,
                    rewriteWithOtherRecords,
                    1,
                    {},
                    5,
                    0},
        // Touched at the last record of the first pass: f2 repeats f1, not f0.
        ChangedCase{"touched_first_of_three",
                    {5, 5, 5},
                    {0, 1, 2},
                    14,
                    touch,
                    0,
                    {{2, 0, 1, 0, 5}},
                    10,
                    5}),
    [](const auto& info) { return std::string(info.param.name); });

// A file's runs are held until it is seen unchanged: thousands of them go out whole, in
// order; a change after the first thousands keeps those that went out, names the file,
// and shows nothing of it from then on.
TEST(repeat_finder_files, many_runs_of_one_file_go_out_once_it_is_seen_unchanged) {
  test::TempDir dir;
  constexpr int kRecords = 6000;
  test::writeFile(dir / "a.fil", amaFile(records(kRecords)));
  std::vector<Bytes> scattered;
  for (int i = 0; i < kRecords; ++i) scattered.push_back(test::record((i * 7) % kRecords));
  test::writeFile(dir / "b.fil", amaFile(scattered));
  const PathList paths{dir / "a.fil", dir / "b.fil"};
  Search whole(paths, {});
  ASSERT_EQ(whole.runs.size(), static_cast<std::size_t>(kRecords));
  EXPECT_EQ(whole.runs[4999], (Seen{1, 4999, 0, (4999 * 7) % kRecords, 1}));
  EXPECT_TRUE(whole.report.unread.empty());

  int hashed = 0;
  auto touchB = [&](CarriedView bytes) {
    if (hashed++ == 2 * kRecords + kRecords + 5000) {  // b's 5000th record, second pass
      auto written = std::filesystem::last_write_time(dir / "b.fil");
      std::filesystem::last_write_time(dir / "b.fil", written + std::chrono::seconds(5));
    }
    return hashCarried(bytes);
  };
  Search cut(paths, {}, {.hash = touchB});
  EXPECT_EQ(cut.runs.size(), 4096u);
  ASSERT_EQ(cut.report.unread.size(), 1u);
  EXPECT_EQ(cut.report.unread[0].path, dir / "b.fil");
}

// Memory follows the records found: a file of holes as long as a disk, which holds no
// record (its first byte is 0x00), costs nothing and is no lack of memory.
TEST(repeat_finder_files, a_vast_file_of_no_records_takes_no_memory) {
  test::TempDir dir;
  test::writeFile(dir / "holes.fil", {});
  std::error_code ec;
  std::filesystem::resize_file(dir / "holes.fil", std::uintmax_t{10} << 40, ec);  // 10 TiB
  if (ec) GTEST_SKIP() << "this file system holds no file of 10 TiB: " << ec.message();
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  Search search({dir / "a.fil", dir / "holes.fil", dir / "a.fil"}, {records(3), {}, records(3)});
  EXPECT_FALSE(search.report.error) << search.report.error.message();
  EXPECT_EQ(search.runs, (std::vector<Seen>{{2, 0, 0, 0, 3}}));
  EXPECT_TRUE(search.report.unread.empty());
}

TEST(repeat_finder_files, repeats_in_an_800_file_by_slot) {
  test::TempDir dir;
  auto list = join({records(40), records(30, 5)});
  test::writeFile(dir / "800.fil", test::expectedOutput(list));
  std::vector<RepeatRun> runs;
  auto report =
      findRepeatedSlots(dir / "800.fil", 70, [&](const RepeatRun& run) { runs.push_back(run); });
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].first, (RecordPlace{0, 40}));
  EXPECT_EQ(runs[0].original, (RecordPlace{0, 5}));
  EXPECT_EQ(runs[0].length, 30);
  EXPECT_TRUE(std::equal(runs[0].head.begin(), runs[0].head.end(), list[40].begin()));
  EXPECT_EQ(report.records, 70);
  EXPECT_EQ(report.repeated, 30);
  EXPECT_TRUE(report.unread.empty());

  auto cut = findRepeatedSlots(dir / "800.fil", 200, {});
  ASSERT_EQ(cut.unread.size(), 1u);
  EXPECT_EQ(cut.unread[0].reason, RunError::sourceChanged);
  EXPECT_EQ(cut.records, 0) << "a file named as not read is not counted";
  EXPECT_EQ(cut.repeated, 0);
}

TEST(repeat_finder_files, more_records_than_memory_holds_is_an_error) {
  test::TempDir dir;
  test::writeFile(dir / "800.fil", test::expectedOutput(records(3)));
  auto report = findRepeatedSlots(dir / "800.fil", std::int64_t{1} << 50, {});
  EXPECT_EQ(report.error, std::errc::not_enough_memory);
  EXPECT_EQ(report.records, 0);
}

TEST(repeat_finder_places, record_offsets_and_slots) {
  EXPECT_EQ(amaRecordOffset(0), 64);
  EXPECT_EQ(amaRecordOffset(3), 64 + 3 * 62);
  auto check = [](std::int64_t record, std::int64_t block, int slot, std::int64_t offset) {
    BlockSlot at = blockSlotOf(record);
    EXPECT_EQ(std::tie(at.block, at.slot, at.offset), std::tie(block, slot, offset)) << record;
  };
  check(0, 0, 0, 8);
  check(33, 0, 33, 8 + 33 * 60);
  check(34, 1, 0, 2048 + 8);
  check(34 * 1'000'000 + 5, 1'000'000, 5, 2048LL * 1'000'000 + 8 + 5 * 60);
}

}  // namespace
}  // namespace vostrel
