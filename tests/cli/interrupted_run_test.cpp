// A merge killed at any point leaves the earlier 800.fil as it was, or the new one
// whole, and nothing that the open dialog would offer as an AMA file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>

#include "cli_folder.h"
#include "support/prelude.h"
#include "support/process.h"

namespace vostrel {
namespace {

using test::kCli;

bool looksLikeAmaFile(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.ends_with(".fil");
}

TEST(interrupted_run, earlier_output_survives_a_kill_at_any_point) {
  test::TempDir dir;
  std::vector<std::string> args = {"merge"};
  std::vector<Bytes> all;
  for (int k = 0; k < 4; ++k) {
    auto list = test::records(100'000, k * 100'000);
    all = test::concat(std::move(all), list);
    std::string name = "f" + std::to_string(k) + ".fil";
    test::writeFile(dir / name, test::amaFile(list));
    args.push_back(name);
  }
  const Bytes old = {'o', 'l', 'd'};
  const Bytes complete = test::expectedOutput(all);

  bool killedWhileWriting = false;
  for (int lines = 0; lines <= 4; ++lines) {
    SCOPED_TRACE("killed after " + std::to_string(lines) + " paths");
    test::writeFile(dir / "800.fil", old);
    auto child = test::startProgram(kCli, args, dir.path());
    ASSERT_GT(child.pid, 0);
    test::readLines(child, lines);
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);

    // Seen after each kill: the next run takes the temporary over, and one that ends
    // before its kill removes it.
    killedWhileWriting = killedWhileWriting || std::filesystem::exists(dir / ".vostrel-800.tmp");
    Bytes now = test::readFile(dir / "800.fil");
    EXPECT_TRUE(now == old || now == complete) << "800.fil is " << now.size() << " bytes";
    for (const auto& name : dir.names()) {
      bool ours = name == "800.fil" || (name.size() == 6 && name[0] == 'f');
      EXPECT_TRUE(ours || !looksLikeAmaFile(name)) << name;
    }
  }
  // The kills landed while 800.fil was being written, not only before or after.
  EXPECT_TRUE(killedWhileWriting);
  // What killed runs leave behind does not hinder the next one.
  auto r = test::runProgram(kCli, args, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(test::sameBytes(test::readFile(dir / "800.fil"), complete));
  // and the run that holds the lock replaces the temporary they left.
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"800.fil", "f0.fil", "f1.fil", "f2.fil", "f3.fil"}));
}

class interrupted_by : public ::testing::TestWithParam<int> {};

// As git's lockfile: the temporary goes, then the process dies of the signal, so that
// its caller sees what stopped it; nothing piles up from one interruption to the next.
TEST_P(interrupted_by, signal_removes_the_temporary_and_kills) {
  test::TempDir dir;
  const Bytes old = {'o', 'l', 'd'};
  test::writeFile(dir / "800.fil", old);
  ASSERT_EQ(::mkfifo((dir / "slow.fil").c_str(), 0600), 0);
  for (int round = 0; round < 2; ++round) {
    // SIGQUIT would leave a core file beside the others.
    auto child = test::startProgram(kCli, {"merge", "slow.fil"}, dir.path(), [] {
      struct rlimit none {};
      ::setrlimit(RLIMIT_CORE, &none);
    });
    ASSERT_GT(child.pid, 0);
    test::readLines(child, 1);  // it now waits on the source, with its temporary made
    auto names = dir.names();
    EXPECT_EQ(names.size(), 4u) << "800.fil, slow.fil, a temporary and the lock";
    ::kill(child.pid, GetParam());
    EXPECT_EQ(test::waitFor(child), 128 + GetParam());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "slow.fil"}));
    EXPECT_EQ(test::readFile(dir / "800.fil"), old);
  }
}

// SIGQUIT is Ctrl+\ at a terminal.
INSTANTIATE_TEST_SUITE_P(table, interrupted_by, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) {
                           return "SIG" + std::string(sigabbrev_np(info.param));
                         });

// nohup, or a caller that ignores SIGHUP for its own reasons: the signal stays ignored,
// and the run goes on to the end.
TEST(interrupted_run, signal_that_the_caller_ignored_stays_ignored) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "slow.fil").c_str(), 0600), 0);
  auto child = test::startProgram(kCli, {"merge", "slow.fil"}, dir.path(),
                                  [] { ::signal(SIGHUP, SIG_IGN); });
  ASSERT_GT(child.pid, 0);
  test::readLines(child, 1);
  ::kill(child.pid, SIGHUP);
  // Time for the signal to end a run that caught it; feeding a dead run must not hang.
  ::usleep(100'000);
  ::signal(SIGPIPE, SIG_IGN);
  int fd = ::open((dir / "slow.fil").c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(fd, 0) << "the run is gone";
  const Bytes source = test::amaFile(test::records(5));
  if (fd >= 0) {
    EXPECT_EQ(::write(fd, source.data(), source.size()), static_cast<ssize_t>(source.size()));
    ::close(fd);
  }
  EXPECT_EQ(test::waitFor(child), 0);
  ::close(child.out);
  EXPECT_TRUE(
      test::sameBytes(test::readFile(dir / "800.fil"), test::expectedOutput(test::records(5))));
}

}  // namespace
}  // namespace vostrel
