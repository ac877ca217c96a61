// vostrel-cli as a hostile or unlucky caller starts it: closed descriptors, a second run
// at the same time, a reader that goes away, a file size limit, a full disk as output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_folder.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

using test::kCli;

class hostile_caller : public test::CliFolder {
 protected:
  void SetUp() override {
    test::writeFile(dir / "a.fil", amaFile(records(20)));
    test::writeFile(dir / "800.fil", kOld);
  }
  // A source that keeps the run waiting, holding its lock and its temporary, until fed.
  void makeSlowSource() { ASSERT_EQ(::mkfifo((dir / "slow.fil").c_str(), 0600), 0); }
  void feedSlowSource(const Bytes& bytes) {
    int fd = ::open((dir / "slow.fil").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  std::vector<std::string> names(std::initializer_list<std::string> extra = {}) const {
    std::vector<std::string> list = {"800.fil", "a.fil"};
    list.insert(list.end(), extra);
    std::sort(list.begin(), list.end());
    return list;
  }
};

struct ClosedCase {
  const char* name;
  test::Setup setup;
  std::vector<std::string> args;
  int status;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class hostile_closed : public hostile_caller, public ::testing::WithParamInterface<ClosedCase> {};

// A closed descriptor 1 would be taken by the temporary file, and the path lines with it.
TEST_P(hostile_closed, closed_descriptors_never_reach_800_fil) {
  auto r = test::runProgram(kCli, GetParam().args, dir.path(), GetParam().setup);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(20))));
  EXPECT_EQ(dir.names(), names());
}

INSTANTIATE_TEST_SUITE_P(
    table, hostile_closed,
    ::testing::Values(ClosedCase{"output", {.closeOutput = true}, {"merge", "a.fil"}, 0},
                      ClosedCase{"all_three",
                                 {.closeInput = true, .closeOutput = true, .closeError = true},
                                 {"merge", "a.fil", "missing.fil"},
                                 3},
                      ClosedCase{
                          "error", {.closeError = true}, {"merge", "missing.fil", "a.fil"}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(hostile_caller, second_run_for_the_same_output_fails_at_once) {
  makeSlowSource();
  auto first = start({"merge", "slow.fil"});
  EXPECT_EQ(test::readLines(first, 1), "slow.fil\n");  // it now waits, holding the lock

  auto second = test::runProgram(kCli, {"merge", "a.fil"}, dir.path());
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err,
            "vostrel-cli: Не удалось создать файл 800.fil: его сейчас записывает другая копия "
            "программы. Дождитесь, пока она закончит, и запустите снова; прежний 800.fil не "
            "тронут.\n");
  EXPECT_EQ(readFile(dir / "800.fil"), kOld);

  feedSlowSource(amaFile(records(5, 40)));
  EXPECT_EQ(test::waitFor(first), 0);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(5, 40))));
  EXPECT_EQ(dir.names(), names({"slow.fil"}));

  // Once it is done, the next run goes ahead.
  EXPECT_EQ(test::runProgram(kCli, {"merge", "a.fil"}, dir.path()).status, 0);
}

// "merge ... | head -1": the reader goes away while the run still has lines to print.
TEST_F(hostile_caller, reader_gone_fails_the_run_before_anything_is_replaced) {
  makeSlowSource();
  auto child = start({"merge", "slow.fil", "a.fil"});
  EXPECT_EQ(test::readLines(child, 1), "slow.fil\n");
  ::close(child.out);
  child.out = -1;
  feedSlowSource(amaFile(records(5, 40)));
  EXPECT_EQ(test::waitFor(child), 1) << "not killed by SIGPIPE, and no success";
  EXPECT_EQ(readFile(dir / "800.fil"), kOld);
  EXPECT_EQ(dir.names(), names({"slow.fil"}));
}

// "ulimit -f": the limit comes back as a failed write, not as SIGXFSZ.
TEST_F(hostile_caller, file_size_limit_is_a_write_failure) {
  test::writeFile(dir / "big.fil", amaFile(records(40'000)));
  auto r = test::runProgram(kCli, {"merge", "big.fil"}, dir.path(), {.fileSizeLimit = 1 << 20});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "vostrel-cli: Ошибка записи файла 800.fil: превышен допустимый размер файла. "
            "Прежний 800.fil не тронут.\n");
  EXPECT_EQ(readFile(dir / "800.fil"), kOld);
  EXPECT_EQ(dir.names(), names({"big.fil"}));
}

struct FullCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class hostile_full : public hostile_caller, public ::testing::WithParamInterface<FullCase> {};

// As coreutils: output that could not be written is an error, and for merge it comes
// before the rename.
TEST_P(hostile_full, output_to_a_full_disk_exits_1) {
  auto r = test::runProgram(kCli, GetParam().args, dir.path(), {.outputTo = "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("vostrel-cli: Ошибка записи в стандартный вывод: диск заполнен\n"))
      << r.err;
  EXPECT_EQ(readFile(dir / "800.fil"), kOld);
  EXPECT_EQ(dir.names(), names());
}

INSTANTIATE_TEST_SUITE_P(table, hostile_full,
                         ::testing::Values(FullCase{"merge", {"merge", "a.fil"}},
                                           FullCase{"check", {"check", "800.fil"}},
                                           FullCase{"inspect", {"inspect", "a.fil"}},
                                           FullCase{"help", {"--help"}},
                                           FullCase{"merge_help", {"merge", "--help"}},
                                           FullCase{"version", {"--version"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel
