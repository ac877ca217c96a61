#include "conversion/conversion_run.h"

#include <gtest/gtest.h>

#include <map>

#include "diagnostics/source_check.h"
#include "platform/run_error.h"
#include "support/faults.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

struct Source {
  const char* name;  // a file name in the folder, or one that is not there
  Bytes bytes;
  bool exists = true;
};

struct LayoutCase {
  const char* name;
  std::vector<Source> sources;
  std::vector<Bytes> expected;  // the records that must come out, in order
  int blocks;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

Bytes withEndMarkAt(std::vector<Bytes> list, int k) {
  list[k][0] = 0x00;
  return amaFile(list);
}

std::vector<LayoutCase> layoutCases() {
  return {
      {"empty_list", {}, {}, 1},
      {"one_opens_and_has_no_record", {{"a.fil", {}, false}, {"b.fil", amaFile({})}}, {}, 1},
      {"one_record", {{"a.fil", amaFile(records(1))}}, records(1), 1},
      {"33_records", {{"a.fil", amaFile(records(33))}}, records(33), 1},
      {"exactly_full_block_ends_without_filler", {{"a.fil", amaFile(records(34))}}, records(34), 1},
      {"35_records", {{"a.fil", amaFile(records(35))}}, records(35), 2},
      {"68_records", {{"a.fil", amaFile(records(68))}}, records(68), 2},
      {"eleven_blocks", {{"a.fil", amaFile(records(350))}}, records(350), 11},
      {"two_files_share_a_block",
       {{"a.fil", amaFile(records(20))}, {"b.fil", amaFile(records(20, 100))}},
       concat(records(20), records(20, 100)),
       2},
      {"two_files_other_order",
       {{"b.fil", amaFile(records(20, 100))}, {"a.fil", amaFile(records(20))}},
       concat(records(20, 100), records(20)),
       2},
      {"end_mark_then_next_file",
       {{"a.fil", withEndMarkAt(records(10), 5)}, {"b.fil", amaFile(records(3, 50))}},
       concat(records(5), records(3, 50)),
       1},
      {"short_tail_then_next_file",
       {{"a.fil", amaFile(records(2), Bytes(30, 7))}, {"b.fil", amaFile(records(3, 50))}},
       concat(records(2), records(3, 50)),
       1},
      {"missing_file_leaves_no_gap",
       {{"a.fil", amaFile(records(4))}, {"gone.fil", {}, false}, {"c.fil", amaFile(records(4, 9))}},
       concat(records(4), records(4, 9)),
       1},
      {"same_path_twice_read_twice",
       {{"a.fil", amaFile(records(30))}, {"a.fil", amaFile(records(30))}},
       concat(records(30), records(30)),
       2},
  };
}

class conversion_run_layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(conversion_run_layout, writes_records_in_blocks) {
  const LayoutCase& c = GetParam();
  test::TempDir dir;
  PathList paths;
  for (const auto& source : c.sources) {
    if (source.exists) test::writeFile(dir / source.name, source.bytes);
    paths.push_back(dir / source.name);
  }
  std::vector<std::filesystem::path> started;
  auto result =
      ConversionRun({.output = dir / "800.fil"}).run(paths, [&](const std::filesystem::path& p) {
        started.push_back(p);
      });
  ASSERT_EQ(result.status, RunStatus::completed);
  EXPECT_EQ(result.blockCount, c.blocks);
  EXPECT_EQ(started, paths);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(c.expected)));
  EXPECT_EQ(std::filesystem::file_size(dir / "800.fil"), 2048u * c.blocks);
  // What merge wrote is what the check against the same sources expects.
  SourceCheck check = checkAgainstSources(dir / "800.fil", paths);
  EXPECT_EQ(check.defectCount, 0);
  EXPECT_EQ(unreadCount(check.notTaken), unreadCount(result.notTaken));
  EXPECT_EQ(check.blocks, c.blocks);
}

INSTANTIATE_TEST_SUITE_P(table, conversion_run_layout, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each file appears only in its own callback: a run that opened it before reporting it
// would find nothing there.
TEST(conversion_run, reports_each_file_before_opening_it) {
  test::TempDir dir;
  const std::map<std::filesystem::path, Bytes> files = {{dir / "a.fil", amaFile(records(2))},
                                                        {dir / "b.fil", amaFile(records(1, 5))}};
  auto result = ConversionRun({.output = dir / "800.fil"})
                    .run({dir / "a.fil", dir / "b.fil"}, [&](const std::filesystem::path& p) {
                      EXPECT_FALSE(std::filesystem::exists(p));
                      test::writeFile(p, files.at(p));
                    });
  EXPECT_TRUE(result.notTaken.empty());
  EXPECT_TRUE(
      sameBytes(readFile(dir / "800.fil"), expectedOutput(concat(records(2), records(1, 5)))));
}

// The tick counts records across files, so many small files tick as one long one does.
TEST(conversion_run, ticks_every_step_of_records_across_files) {
  test::TempDir dir;
  const int first = kProgressRecords - 1;
  test::writeFile(dir / "a.fil", amaFile(records(first)));
  test::writeFile(dir / "b.fil", amaFile(records(kProgressRecords + 2, 9)));
  std::vector<int> ticks;  // the files reported when each tick came
  int started = 0;
  auto result =
      ConversionRun({.output = dir / "800.fil", .onProgress = [&] { ticks.push_back(started); }})
          .run({dir / "a.fil", dir / "b.fil"}, [&](const auto&) { ++started; });
  ASSERT_EQ(result.status, RunStatus::completed);
  EXPECT_EQ(ticks, (std::vector<int>{2, 2}));
}

TEST(conversion_run, names_files_not_read_with_reasons) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  std::filesystem::create_directory(dir / "folder.fil");
  auto result = ConversionRun({.output = dir / "800.fil"})
                    .run({dir / "missing.fil", dir / "a.fil", dir / "folder.fil"});
  ASSERT_EQ(result.blockCount, 1);
  ASSERT_EQ(result.notTaken.size(), 2u);
  EXPECT_EQ(result.notTaken[0].index, 0u);
  EXPECT_EQ(result.notTaken[0].path, dir / "missing.fil");
  EXPECT_EQ(result.notTaken[0].reason, std::errc::no_such_file_or_directory);
  EXPECT_EQ(result.notTaken[1].index, 2u);
  EXPECT_EQ(result.notTaken[1].path, dir / "folder.fil");
  EXPECT_EQ(result.notTaken[1].reason, std::errc::is_a_directory);
}

// However the path is spelled, the 800.fil being replaced is never merged into itself.
TEST(conversion_run, never_reads_the_output_itself) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  test::writeFile(dir / "800.fil", amaFile(records(40, 500)));
  std::filesystem::create_directory(dir / "sub");
  PathList spellings = {dir / "800.fil", dir / "sub/../800.fil"};
#ifdef _WIN32  // names differing in case only are the same file
  spellings.push_back(dir / "800.FIL");
#endif
  spellings.push_back(dir / "a.fil");
  auto result = ConversionRun({.output = dir / "800.fil"}).run(spellings);
  ASSERT_EQ(result.blockCount, 1);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(3))));
  ASSERT_EQ(result.notTaken.size(), spellings.size() - 1);
  for (std::size_t i = 0; i < result.notTaken.size(); ++i) {
    const SourceNotTaken& file = result.notTaken[i];
    EXPECT_EQ(file.kind, NotTakenKind::skipped) << file.path;
    EXPECT_EQ(file.index, i);
    EXPECT_EQ(file.reason, RunError::sourceIsOutput) << file.path;
  }
}

// Whatever became of each file not taken whole, the run names them in one list, in the
// order of the files: a script and the window report them so.
TEST(conversion_run, names_every_file_not_taken_whole_in_list_order) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  test::writeFile(dir / "b.fil", amaFile(records(2, 9)));
  test::writeFile(dir / "800.fil", kOld);
  std::filesystem::create_directory(dir / "folder.fil");
  // The first read of a file fills the buffer; the second, which would see the end, fails.
  test::FailNth faults(IoOp::read, 2, std::make_error_code(std::errc::io_error));
  auto result = ConversionRun({.output = dir / "800.fil", .faults = &faults})
                    .run({dir / "a.fil", dir / "missing.fil", dir / "800.fil", dir / "b.fil",
                          dir / "folder.fil"});
  ASSERT_EQ(result.blockCount, 1);
  struct Expected {
    std::size_t index;
    NotTakenKind kind;
    std::error_code reason;
    std::int64_t records;
  };
  const std::vector<Expected> expected = {
      {0, NotTakenKind::readInPart, std::make_error_code(std::errc::io_error), 3},
      {1, NotTakenKind::notRead, std::make_error_code(std::errc::no_such_file_or_directory), 0},
      {2, NotTakenKind::skipped, RunError::sourceIsOutput, 0},
      {4, NotTakenKind::notRead, std::make_error_code(std::errc::is_a_directory), 0},
  };
  ASSERT_EQ(result.notTaken.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const SourceNotTaken& file = result.notTaken[i];
    SCOPED_TRACE(file.path.string());
    EXPECT_EQ(file.index, expected[i].index);
    EXPECT_EQ(file.kind, expected[i].kind);
    EXPECT_EQ(file.reason, expected[i].reason.default_error_condition());
    EXPECT_EQ(file.records, expected[i].records);
  }
  EXPECT_EQ(unreadCount(result.notTaken), 3u) << "the output skipped is no failure";
  EXPECT_TRUE(
      sameBytes(readFile(dir / "800.fil"), expectedOutput(concat(records(3), records(2, 9)))));
}

#ifndef _WIN32
// 800.fil under another name, a hard link or a link to it, is a source that the run
// would replace with the others' records: its own would be in neither file. The run
// fails and replaces nothing, wherever the name stands.
TEST(conversion_run, the_output_under_another_name_fails_the_run) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  const Bytes earlier = amaFile(records(40, 500));
  test::writeFile(dir / "800.fil", earlier);
  std::filesystem::create_hard_link(dir / "800.fil", dir / "hard.fil");
  std::filesystem::create_symlink(dir / "800.fil", dir / "link.fil");
  for (const char* other : {"hard.fil", "link.fil"}) {
    SCOPED_TRACE(other);
    auto result = ConversionRun({.output = dir / "800.fil"}).run({dir / "a.fil", dir / other});
    EXPECT_FALSE(result.blockCount);
    EXPECT_EQ(result.status, RunStatus::outputNotCreated);
    EXPECT_EQ(result.reason, RunError::outputNamedOtherwise);
    ASSERT_EQ(result.notTaken.size(), 1u);
    EXPECT_EQ(result.notTaken[0].index, 1u);
    EXPECT_EQ(result.notTaken[0].reason, RunError::outputNamedOtherwise);
    EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), earlier));
  }
}
#endif

TEST(conversion_run, replaces_earlier_output_with_a_file_read_that_holds_no_record) {
  test::TempDir dir;
  test::writeFile(dir / "800.fil", Bytes(5000, 0x11));
  test::writeFile(dir / "empty.fil", Bytes(30, 0x11));
  auto result =
      ConversionRun({.output = dir / "800.fil"}).run({dir / "missing.fil", dir / "empty.fil"});
  ASSERT_EQ(result.blockCount, 1);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput({})));
}

// "merge *.FIL" where the glob stayed literal must not empty a good 800.fil.
TEST(conversion_run, nothing_read_replaces_nothing) {
  test::TempDir dir;
  const Bytes old(5000, 0x11);
  test::writeFile(dir / "800.fil", old);
  std::filesystem::create_directory(dir / "folder.fil");
  int started = 0;
  auto result = ConversionRun({.output = dir / "800.fil"})
                    .run({dir / "*.FIL", dir / "folder.fil", dir / "800.fil"},
                         [&](const std::filesystem::path&) { ++started; });
  EXPECT_EQ(result.status, RunStatus::nothingRead);
  EXPECT_FALSE(result.blockCount);
  EXPECT_FALSE(result.reason);
  EXPECT_EQ(started, 3);
  EXPECT_EQ(unreadCount(result.notTaken), 2u);
  EXPECT_EQ(result.notTaken.size(), 3u) << "800.fil skipped";
  EXPECT_EQ(readFile(dir / "800.fil"), old);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "folder.fil"}));
}

// A file that failed at its first read gave nothing either.
TEST(conversion_run, nothing_read_when_the_only_file_fails_at_once) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  test::FailNth faults(IoOp::read, 1, std::make_error_code(std::errc::io_error));
  auto result = ConversionRun({.output = dir / "800.fil", .faults = &faults}).run({dir / "a.fil"});
  EXPECT_EQ(result.status, RunStatus::nothingRead);
  ASSERT_EQ(result.notTaken.size(), 1u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.fil"});
}

// The only file failed after it gave its records: they were read, and replace 800.fil.
TEST(conversion_run, only_file_failing_after_its_records_still_replaces_the_output) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  test::writeFile(dir / "800.fil", {'o', 'l', 'd'});
  // The first read of a file fills the buffer; the second, which would see the end, fails.
  test::FailNth faults(IoOp::read, 2, std::make_error_code(std::errc::io_error));
  auto result = ConversionRun({.output = dir / "800.fil", .faults = &faults}).run({dir / "a.fil"});
  EXPECT_EQ(result.status, RunStatus::completed);
  ASSERT_EQ(result.notTaken.size(), 1u);
  EXPECT_EQ(result.notTaken[0].reason, std::errc::io_error);
  EXPECT_EQ(result.notTaken[0].kind, NotTakenKind::readInPart);
  EXPECT_EQ(result.notTaken[0].records, 3);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(3))));
}

TEST(conversion_run, output_not_created_reports_no_file_and_writes_nothing) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  std::filesystem::create_directory(dir / "800.fil");
  int started = 0;
  auto result = ConversionRun({.output = dir / "800.fil"})
                    .run({dir / "a.fil"}, [&](const std::filesystem::path&) { ++started; });
  EXPECT_EQ(result.status, RunStatus::outputNotCreated);
  EXPECT_EQ(result.reason, std::errc::is_a_directory);
  EXPECT_FALSE(result.blockCount);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil"}));
}

TEST(conversion_run, read_failure_keeps_earlier_records_and_names_the_file) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  // The first read of a file fills the buffer; the second, which would see the end, fails.
  test::FailNth faults(IoOp::read, 2, std::make_error_code(std::errc::io_error));
  auto result = ConversionRun({.output = dir / "800.fil", .faults = &faults})
                    .run({dir / "a.fil", dir / "a.fil"});
  ASSERT_EQ(result.blockCount, 1);
  ASSERT_EQ(result.notTaken.size(), 1u);
  EXPECT_EQ(result.notTaken[0].reason, std::errc::io_error);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(concat(records(3), records(3)))));
}

// Before read number n, something cuts the file short, as another program might.
class CutBeforeRead final : public IoFaults {
 public:
  CutBeforeRead(std::filesystem::path path, int n, std::uintmax_t size)
      : path_(std::move(path)), n_(n), size_(size) {}
  std::error_code inject(IoOp op) override {
    if (op == IoOp::read && ++seen_ == n_) std::filesystem::resize_file(path_, size_);
    return {};
  }

 private:
  std::filesystem::path path_;
  int n_;
  std::uintmax_t size_;
  int seen_ = 0;
};

// Before the first read, another program removes 800.fil.
class RemoveBeforeRead final : public IoFaults {
 public:
  explicit RemoveBeforeRead(std::filesystem::path path) : path_(std::move(path)) {}
  std::error_code inject(IoOp op) override {
    if (op == IoOp::read && !done_) done_ = std::filesystem::remove(path_);
    return {};
  }

 private:
  std::filesystem::path path_;
  bool done_ = false;
};

// 800.fil removed while the run wrote is told as such: nothing is put in its place, and
// there is no earlier 800.fil left to speak of.
TEST(conversion_run, output_removed_meanwhile_is_told_so) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  test::writeFile(dir / "800.fil", Bytes{9});
  RemoveBeforeRead remove(dir / "800.fil");
  auto result =
      ConversionRun({.output = dir / "800.fil", .faults = &remove}).run({dir / "a.fil"});
  EXPECT_EQ(result.status, RunStatus::outputNotReplaced);
  EXPECT_EQ(result.reason, RunError::outputRemoved);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.fil"});
}

// The first read fills the reader's buffer of 1 MiB; the second finds the end before
// the size the file had at open.
TEST(conversion_run, source_cut_short_while_read_keeps_its_records_and_is_named) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(20'000)));
  test::writeFile(dir / "b.fil", amaFile(records(3, 7)));
  CutBeforeRead cut(dir / "a.fil", 2, 64 + 62 * 100);
  auto result = ConversionRun({.output = dir / "800.fil", .faults = &cut})
                    .run({dir / "a.fil", dir / "b.fil"});
  ASSERT_EQ(result.status, RunStatus::completed);
  ASSERT_EQ(result.notTaken.size(), 1u);
  EXPECT_EQ(result.notTaken[0].path, dir / "a.fil");
  EXPECT_EQ(result.notTaken[0].reason, RunError::sourceChanged);
  const int readBeforeTheCut = ((1 << 20) - 64) / 62;
  EXPECT_EQ(result.notTaken[0].records, readBeforeTheCut) << "read in part: its records count";
  EXPECT_EQ(result.records, readBeforeTheCut + 3);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"),
                        expectedOutput(concat(records(readBeforeTheCut), records(3, 7)))));
}

TEST(conversion_run, full_disk_fails_and_keeps_earlier_output) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(100'000)));
  test::writeFile(dir / "800.fil", Bytes{1, 2, 3});
  test::FailNth faults(IoOp::write, 2, std::make_error_code(std::errc::no_space_on_device));
  auto result = ConversionRun({.output = dir / "800.fil", .faults = &faults}).run({dir / "a.fil"});
  EXPECT_EQ(result.status, RunStatus::outputFailed);
  EXPECT_EQ(result.reason, std::errc::no_space_on_device);
  EXPECT_EQ(faults.seen(), 2) << "the run must stop at the first failed write";
  EXPECT_EQ(readFile(dir / "800.fil"), (Bytes{1, 2, 3}));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil"}));
}

TEST(conversion_run, output_folder_not_writable) {
#ifdef _WIN32
  GTEST_SKIP() << "folder permissions are POSIX modes";
#endif
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  using std::filesystem::perms;
  std::filesystem::permissions(dir.path(), perms::owner_read | perms::owner_exec |
                                               perms::group_read | perms::group_exec |
                                               perms::others_read | perms::others_exec);
  EXPECT_TRUE(test::asUnprivileged([&]() -> std::string {
    auto result = ConversionRun({.output = dir / "800.fil"}).run({dir / "a.fil"});
    if (result.status != RunStatus::outputNotCreated) return "not refused";
    if (result.reason != RunError::folderNotWritable) return result.reason.message();
    return {};
  }));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.fil"});
}

struct ReadBackCase {
  const char* name;
  int records;
  std::uint64_t changed;  // the byte changed as the output is read back; past its end, none
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class conversion_run_verify : public ::testing::TestWithParam<ReadBackCase> {};

// A byte that the disk gives back changed fails the run on its own status, with the new
// 800.fil in place as written; one that comes back as written passes.
TEST_P(conversion_run_verify, reads_the_output_back_and_compares_each_block) {
  const ReadBackCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir / "800.fil", amaFile(records(1)));
  test::writeFile(dir / "a.fil", amaFile(records(c.records)));
  test::ChangeReadBack faults(c.changed);
  auto result = ConversionRun({.output = dir / "800.fil", .faults = &faults, .verify = true})
                    .run({dir / "a.fil"});
  const auto size = std::filesystem::file_size(dir / "800.fil");
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(c.records))));
  if (c.changed >= size) {
    EXPECT_EQ(faults.seen(), size) << "not read back whole";
    EXPECT_EQ(result.status, RunStatus::completed);
    EXPECT_TRUE(result.blockCount);
    return;
  }
  EXPECT_EQ(result.status, RunStatus::outputReadsBackWrong);
  EXPECT_EQ(result.reason, RunError::readBackDiffers);
  EXPECT_FALSE(result.blockCount);
}

INSTANTIATE_TEST_SUITE_P(
    table, conversion_run_verify,
    ::testing::Values(ReadBackCase{"as_written", 40, UINT64_MAX}, ReadBackCase{"first_byte", 40, 0},
                      ReadBackCase{"filler_of_the_last_block", 40, 2 * 2048 - 1},
                      ReadBackCase{"record_in_a_middle_block", 40 * 34, 17 * 2048 + 900},
                      // The output is read back in pieces of 1 MiB.
                      ReadBackCase{"first_byte_of_the_second_piece", 1000 * 34, 1 << 20},
                      ReadBackCase{"last_byte_of_the_first_piece", 1000 * 34, (1 << 20) - 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
  std::int64_t limit;
  int records;
  int blocks;  // 0 when the output would reach the limit
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.records << " records below " << c.limit << " bytes";
}

class conversion_run_limit : public ::testing::TestWithParam<LimitCase> {};

// The output stays below the limit: the record that would begin a block reaching it
// fails the run, and the earlier output stays.
TEST_P(conversion_run_limit, output_stays_below_the_limit) {
  const LimitCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(c.records)));
  test::writeFile(dir / "800.fil", Bytes{9});
  auto result =
      ConversionRun({.output = dir / "800.fil", .outputLimit = c.limit}).run({dir / "a.fil"});
  if (c.blocks > 0) {
    EXPECT_EQ(result.blockCount, c.blocks);
    EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(c.records))));
  } else {
    // The one file alone is too large: no smaller choice of files would do.
    EXPECT_EQ(result.status, RunStatus::outputTooLarge);
    EXPECT_EQ(result.reason, RunError::sourceTooLarge);
    ASSERT_EQ(result.notTaken.size(), 1u);
    EXPECT_EQ(result.notTaken[0].reason, RunError::sourceTooLarge);
    EXPECT_EQ(result.notTaken[0].kind, NotTakenKind::notRead);
    EXPECT_EQ(result.notTaken[0].records, 0) << "none of its records reach an output";
    EXPECT_EQ(readFile(dir / "800.fil"), Bytes{9});
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil"}));
  }
}

// Two files that only together would reach the limit: fewer files in a run would do, so
// neither is named as too large alone.
TEST(conversion_run, files_too_large_together_name_no_file) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(60)));
  test::writeFile(dir / "b.fil", amaFile(records(60, 1)));
  auto result = ConversionRun({.output = dir / "800.fil", .outputLimit = 3 * 2048 + 1})
                    .run({dir / "a.fil", dir / "b.fil"});
  EXPECT_EQ(result.status, RunStatus::outputTooLarge);
  EXPECT_EQ(result.reason, RunError::outputTooLarge);
  EXPECT_TRUE(result.notTaken.empty());
}

// Files that hold no record make a normal run, of one block of filler, and say so.
TEST(conversion_run, files_without_records_count_none) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile({}));
  test::writeFile(dir / "b.fil", amaFile(records(2)));
  auto none = ConversionRun({.output = dir / "800.fil"}).run({dir / "a.fil", dir / "a.fil"});
  EXPECT_EQ(none.status, RunStatus::completed);
  EXPECT_EQ(none.blockCount, 1);
  EXPECT_EQ(none.records, 0);
  auto some = ConversionRun({.output = dir / "800.fil"}).run({dir / "a.fil", dir / "b.fil"});
  EXPECT_EQ(some.records, 2);
}

// Room for three blocks, and a limit exactly three blocks long, where a third block
// would end at the limit itself.
constexpr std::int64_t kThreeBlocks = 3 * 2048;
INSTANTIATE_TEST_SUITE_P(
    table, conversion_run_limit,
    ::testing::Values(LimitCase{kThreeBlocks + 1, 69, 3}, LimitCase{kThreeBlocks + 1, 102, 3},
                      LimitCase{kThreeBlocks + 1, 103, 0}, LimitCase{kThreeBlocks + 1, 1000, 0},
                      LimitCase{kThreeBlocks, 68, 2}, LimitCase{kThreeBlocks, 69, 0}),
    [](const auto& info) {
      return std::to_string(info.param.records) + "_records_below_" +
             std::to_string(info.param.limit);
    });

}  // namespace
}  // namespace vostrel
