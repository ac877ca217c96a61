// Files opened ahead of their turn: the run reads what each turn finds, whatever
// happened to a path between its open ahead and its turn, and within any limit of
// descriptors.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#endif

#include "conversion/conversion_run.h"
#include "platform/read_ahead.h"
#include "platform/source_file.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

namespace fs = std::filesystem;

// Ten files of three records each, the missing one too once it is made: f4.
struct TenFiles {
  test::TempDir dir;
  PathList paths;
  TenFiles() {
    for (int i = 0; i < 10; ++i) {
      paths.push_back(dir / ("f" + std::to_string(i) + ".fil"));
      if (i != 4) test::writeFile(paths.back(), amaFile(records(3, 10 * i)));
    }
  }
};

// At the second file's turn the others are open ahead; then each of them is changed in
// another way, and each is read as its turn finds it.
TEST(read_ahead, each_turn_reads_what_its_path_names_then) {
  TenFiles files;
  const auto& p = files.paths;
  [[maybe_unused]] std::size_t atFirst = 0;
  auto onTurn = [&](const fs::path& path) {
#ifdef __linux__
    if (path == p[0]) atFirst = test::openDescriptors();
    if (path == p[1] && SourceFile::aheadLimit() >= 8) {
      EXPECT_GE(test::openDescriptors(), atFirst + 8) << "the files after the first are open ahead";
    }
#endif
    if (path != p[1]) return;
    fs::remove(p[3]);                                 // vanished
    test::writeFile(p[4], amaFile(records(2, 400)));  // appeared
    test::writeFile(files.dir / "new.fil", amaFile(records(1, 500)));
    fs::rename(files.dir / "new.fil", p[5]);  // another file under its name
    fs::resize_file(p[6], 64 + 62 * 2);       // cut before its turn: no change
    fs::remove(p[7]);
    fs::create_directory(p[7]);  // a folder now
  };
  auto result = ConversionRun({.output = files.dir / "800.fil", .readAhead = ReadAheadMode::always})
                    .run(p, onTurn);
  ASSERT_EQ(result.status, RunStatus::completed);
  ASSERT_EQ(result.notTaken.size(), 2u);
  EXPECT_EQ(result.notTaken[0].path, p[3]);
  EXPECT_EQ(result.notTaken[0].reason, std::errc::no_such_file_or_directory);
  EXPECT_EQ(result.notTaken[1].path, p[7]);
  EXPECT_EQ(result.notTaken[1].reason, std::errc::is_a_directory);
  std::vector<test::Bytes> expected;
  for (auto part : {records(3, 0), records(3, 10), records(3, 20), records(2, 400), records(1, 500),
                    records(2, 60), records(3, 80), records(3, 90)}) {
    expected = test::concat(expected, part);
  }
  EXPECT_TRUE(sameBytes(readFile(files.dir / "800.fil"), expectedOutput(expected)));
}

#ifndef _WIN32
// Each file the window opened is still held at its turn: a window that opened one file
// too many would put it over the front of its ring, and that turn would open its file
// again as though it had never been opened ahead.
TEST(read_ahead, files_opened_ahead_are_held_until_their_turns) {
  TenFiles files;
  constexpr std::size_t kWindow = 3;
  ReadAhead ahead(files.paths, kWindow);
  ahead.start();
  ahead.fill(0);
  for (std::size_t turn = 1; turn <= kWindow; ++turn) {
    EXPECT_TRUE(ahead.take(turn).isOpen()) << "turn " << turn << " was not held";
  }
}

// Holds the process to a low limit of descriptors, with most of them taken, while alive.
class ScarceDescriptors {
 public:
  ScarceDescriptors(rlim_t limit, int leftFree) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low{limit, saved_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    while (true) {
      int fd = ::dup(0);
      if (fd < 0) break;
      taken_.push_back(fd);
    }
    for (int i = 0; i < leftFree && !taken_.empty(); ++i) {
      ::close(taken_.back());
      taken_.pop_back();
    }
  }
  ~ScarceDescriptors() {
    for (int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

struct ScarceCase {
  const char* name;
  rlim_t limit;
  int leftFree;
};

void PrintTo(const ScarceCase& c, std::ostream* os) { *os << c.name; }

class read_ahead_scarce : public ::testing::TestWithParam<ScarceCase> {};

// The window gives its descriptors back when a turn needs one, so every file is read.
TEST_P(read_ahead_scarce, every_file_is_read_within_the_limit) {
  test::TempDir dir;
  PathList paths;
  std::vector<test::Bytes> expected;
  for (int i = 0; i < 100; ++i) {
    // A device is not held ahead: its turn needs a descriptor of its own.
    if (i % 10 == 9) {
      paths.push_back("/dev/null");
      continue;
    }
    paths.push_back(dir / ("f" + std::to_string(i) + ".fil"));
    test::writeFile(paths.back(), amaFile(records(2, 2 * i)));
    expected = test::concat(expected, records(2, 2 * i));
  }
  // The caller takes a descriptor just before a turn that needs one, as a window may.
  int taken = -1;
  auto onTurn = [&](const fs::path& path) {
    if (path == "/dev/null" && taken < 0) taken = ::dup(0);
  };
  // UndefinedBehaviorSanitizer checks a call on a polymorphic object by reading the
  // object's type through a pipe of its own, the first time it meets that type; with
  // every descriptor taken it cannot make the pipe, and reports the call as wrong. So
  // whatever the run calls is met first with descriptors to spare: the same run, over
  // an 800.fil as the run under scarcity finds one, and the comparison of a failed
  // open's reason, which only scarcity reaches. Between the window's failed open and
  // the descriptors it gives back, nothing else is called.
  test::writeFile(dir / "800.fil", {});
  ConversionRun({.output = dir / "800.fil", .readAhead = ReadAheadMode::always}).run(paths);
  ASSERT_TRUE(tooManyOpen(std::make_error_code(std::errc::too_many_files_open)));
  RunResult result;
  {
    ScarceDescriptors scarce(GetParam().limit, GetParam().leftFree);
    result = ConversionRun({.output = dir / "800.fil", .readAhead = ReadAheadMode::always})
                 .run(paths, onTurn);
    if (taken >= 0) ::close(taken);
  }
  ASSERT_EQ(result.status, RunStatus::completed) << result.reason.message();
  EXPECT_TRUE(result.notTaken.empty()) << result.notTaken.front().reason.message();
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(expected)));
}

// The run itself needs a few descriptors for 800.fil, its temporary, its lock and its
// folder; beyond those, the window takes what is left.
INSTANTIATE_TEST_SUITE_P(table, read_ahead_scarce,
                         ::testing::Values(ScarceCase{"limit_20", 20, 10},
                                           ScarceCase{"limit_64_few_free", 64, 6},
                                           ScarceCase{"limit_64_one_to_spare", 64, 5},
                                           ScarceCase{"limit_256_many_free", 256, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the thread sleeps in open(), as the kernel tells: in the call and asleep, as
// a pipe's writer is until a reader comes. False after some seconds.
bool waitUntilBlockedInOpen(pid_t thread) {
  const std::string task = "/proc/self/task/" + std::to_string(thread);
  for (int attempt = 0; attempt < 5000; ++attempt) {
    std::ifstream calls(task + "/syscall");
    std::ifstream stat(task + "/stat");
    long call = -1;
    std::string line((std::istreambuf_iterator<char>(stat)), {});
    const auto name = line.rfind(')');  // the state follows the name, which may hold spaces
    const bool asleep = name != std::string::npos && line.compare(name, 3, ") S") == 0;
    if (calls >> call && call == SYS_openat && asleep) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A pipe among the files is opened only at its turn. Opened ahead, it would give its
// writer a reader that is closed again, and what the writer wrote would be lost.
TEST(read_ahead, pipe_waits_for_its_turn) {
  test::TempDir dir;
  const PathList paths = {dir / "a.fil", dir / "b.fil", dir / "pipe.fil", dir / "c.fil"};
  test::writeFile(paths[0], amaFile(records(1, 10)));
  test::writeFile(paths[1], amaFile(records(1, 20)));
  test::writeFile(paths[3], amaFile(records(1, 40)));
  ASSERT_EQ(::mkfifo(paths[2].c_str(), 0600), 0);
  const test::Bytes piped = amaFile(records(2, 30));
  // The writer serves each reader that comes: the first gets the records, the others
  // an empty pipe. A write to a pipe closed meanwhile must not end the test.
  auto* const oldPipeSignal = std::signal(SIGPIPE, SIG_IGN);
  std::atomic<bool> over = false;
  std::atomic<pid_t> writerThread = 0;
  std::thread writer([&] {
    writerThread = static_cast<pid_t>(::syscall(SYS_gettid));
    for (bool first = true; !over; first = false) {
      const int fd = ::open(paths[2].c_str(), O_WRONLY);
      if (fd < 0) return;
      if (first && !over) {
        EXPECT_EQ(::write(fd, piped.data(), piped.size()), ssize_t(piped.size()));
      }
      ::close(fd);
    }
  });
  // Only a writer already waiting in open() would take an open ahead for its reader.
  while (writerThread == 0) std::this_thread::yield();
  EXPECT_TRUE(waitUntilBlockedInOpen(writerThread));
  auto result =
      ConversionRun({.output = dir / "800.fil", .readAhead = ReadAheadMode::always}).run(paths);
  over = true;
  const int release = ::open(paths[2].c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  ::close(release);
  std::signal(SIGPIPE, oldPipeSignal);
  ASSERT_EQ(result.status, RunStatus::completed);
  EXPECT_TRUE(
      sameBytes(readFile(dir / "800.fil"),
                expectedOutput(test::concat(test::concat(records(1, 10), records(1, 20)),
                                            test::concat(records(2, 30), records(1, 40))))));
}
#endif

}  // namespace
}  // namespace vostrel
