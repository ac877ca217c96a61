// Merge speed against a plain read()/write() copy of the same input, the peak memory of
// vostrel-cli, and a one-file merge in a folder of a million entries. Run by hand:
//   merge_bench PATH-TO-vostrel-cli [WORK-DIR [CASE]]
// where CASE, one of large, small, many, memory and crowded, runs that case alone.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "work_folder.h"

namespace fs = std::filesystem;

namespace {

void writeAmaFile(const fs::path& path, std::size_t recordCount, unsigned seed) {
  std::vector<std::uint8_t> bytes(64 + 62 * recordCount);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  for (std::size_t r = 0; r < recordCount; ++r) bytes[64 + 62 * r] = 0x30 + r % 10;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The names, relative to dir, as the CLI takes them after -C dir.
std::vector<std::string> makeFiles(const fs::path& dir, int files, std::size_t recordsEach) {
  fs::create_directories(dir);
  std::vector<std::string> names;
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%06d.fil", i);
    names.push_back(name);
    writeAmaFile(dir / name, recordsEach, static_cast<unsigned>(i));
  }
  return names;
}

// The baseline: the same bytes read and written with plain read()/write(), and synced
// as the merge syncs 800.fil, since durability is what both must pay for.
void copyAll(const fs::path& dir, const std::vector<std::string>& names, const fs::path& output,
             bool sync) {
  std::vector<char> buffer(1 << 20);
  int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (const auto& name : names) {
    int in = ::open((dir / name).c_str(), O_RDONLY);
    for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;) {
      if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) std::perror("write");
    }
    ::close(in);
  }
  if (sync && ::fsync(out) != 0) std::perror("fsync");
  ::close(out);
}

// 200,000 names take about 4 MB of arguments, above the usual ARG_MAX of 2 MB, which
// Linux sets at a quarter of the stack limit: the child gets a stack limit of 64 MiB.
[[noreturn]] void execWithRoomForArguments(std::vector<std::string>& args) {
  rlimit stack{std::size_t{64} << 20, RLIM_INFINITY};
  ::setrlimit(RLIMIT_STACK, &stack);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// vostrel-cli merge -C dir NAMES..., its standard output discarded; its exit status.
int runCli(const fs::path& cli, const fs::path& dir, const std::vector<std::string>& names) {
  std::vector<std::string> args = {cli.string(), "merge", "-C", dir.string()};
  args.insert(args.end(), names.begin(), names.end());
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    execWithRoomForArguments(args);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each round starts with no output and no dirty pages, so that neither side pays for
// the other's writeback or for unlinking a previous output.
template <typename F>
double bestSeconds(const fs::path& output, F&& f, int rounds = 5) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    fs::remove(output);
    ::sync();
    auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

bool allWithin = true;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The contenders interleave round by round, so that a change in the machine's load
// falls on both; the verdict is on the median of the rounds' ratios, since a disk that
// other work shares makes single syncs slow at random.
void compare(const char* what, const fs::path& cli, const fs::path& dir,
             const std::vector<std::string>& names, double allowed) {
  const fs::path copyOut = dir / "copy.out";
  constexpr int kRounds = 7;
  std::vector<double> copy, copySynced, merge, ratios;
  for (int round = 0; round < kRounds; ++round) {
    copy.push_back(bestSeconds(
        copyOut, [&] { copyAll(dir, names, copyOut, false); }, 1));
    copySynced.push_back(bestSeconds(
        copyOut, [&] { copyAll(dir, names, copyOut, true); }, 1));
    merge.push_back(bestSeconds(
        dir / "800.fil",
        [&] {
          if (runCli(cli, dir, names) != 0) std::puts("merge failed");
        },
        1));
    ratios.push_back(merge.back() / copySynced.back());
  }
  fs::remove(copyOut);
  double ratio = median(ratios);
  bool within = ratio <= allowed;
  allWithin = allWithin && within;
  std::printf(
      "%-28s medians of %d rounds: copy %.3f s, copy + fsync %.3f s, merge with fsync %.3f s:\n"
      "%28s %.2f x copy + fsync (rounds %.2f to %.2f), bound %.2f x: %s\n",
      what, kRounds, median(copy), median(copySynced), median(merge), "", ratio,
      *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()), allowed,
      within ? "within" : "OVER THE BOUND");
}

// A one-file merge where the output's folder holds a million other entries, against
// the same merge in a folder of its own: nothing may cost in proportion to the folder.
void crowdedFolder(const fs::path& cli, const fs::path& work) {
  constexpr int kEntries = 1'000'000;
  constexpr double kAllowedSeconds = 0.05;
  auto source = makeFiles(work / "alone", 1, 10);
  fs::create_directories(work / "crowded");
  for (int i = 0; i < kEntries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "e%07d", i);
    ::close(::open((work / "crowded" / name).c_str(), O_WRONLY | O_CREAT, 0644));
  }
  const std::vector<std::string> fromCrowded = {"../alone/" + source[0]};
  double alone = 1e9, crowded = 1e9;
  for (int round = 0; round < 3; ++round) {
    alone = std::min(alone, bestSeconds(
                                work / "alone/800.fil",
                                [&] {
                                  if (runCli(cli, work / "alone", source) != 0)
                                    std::puts("merge failed");
                                },
                                1));
    crowded = std::min(crowded, bestSeconds(
                                    work / "crowded/800.fil",
                                    [&] {
                                      if (runCli(cli, work / "crowded", fromCrowded) != 0)
                                        std::puts("merge failed");
                                    },
                                    1));
  }
  bool within = crowded <= alone + kAllowedSeconds;
  allWithin = allWithin && within;
  std::printf(
      "one file, output's folder of %d entries: %.3f s, in a folder of its own %.3f s:\n"
      "%28s %+.3f s, bound %+.3f s: %s\n",
      kEntries, crowded, alone, "", crowded - alone, kAllowedSeconds,
      within ? "within" : "OVER THE BOUND");
  fs::remove_all(work / "crowded");
  fs::remove_all(work / "alone");
}

// The peak of a child counts the pages of the process it was forked from, so the CLI is
// started from a fresh copy of this program, which is small, and not from this one.
long peakKiB(const fs::path& self, const fs::path& cli, const fs::path& dir,
             const std::vector<std::string>& names) {
  std::vector<std::string> args = {self.string(), "--measure", cli.string(),
                                   "merge",       "-C",        dir.string()};
  args.insert(args.end(), names.begin(), names.end());
  int out[2];
  if (::pipe(out) != 0) return -1;
  pid_t launcher = ::fork();
  if (launcher == 0) {
    ::dup2(out[1], 1);
    execWithRoomForArguments(args);
  }
  ::close(out[1]);
  char text[32] = {};
  ssize_t got = ::read(out[0], text, sizeof text - 1);
  ::close(out[0]);
  ::waitpid(launcher, nullptr, 0);
  return got > 0 ? std::atol(text) : -1;
}

// In the fresh copy: runs the command and prints its peak resident memory in KiB.
int measure(char** command) {
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execv(command[0], command);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--measure") return measure(argv + 2);
  if (argc < 2) {
    std::fprintf(stderr, "usage: merge_bench PATH-TO-vostrel-cli [WORK-DIR [CASE]]\n");
    return 2;
  }
  fs::path cli = argv[1];
  const fs::path work = bench::ownWorkFolder(
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path(), "vostrel-bench");
  const std::string only = argc > 3 ? argv[3] : "";
  auto runs = [&](const char* name) { return only.empty() || only == name; };
  // Memory must not grow with the input: a sixteenfold input may cost only noise.
  constexpr long kMemoryGrowthKiB = 512;
  constexpr std::size_t kGiBRecords = (std::size_t{1} << 30) / 62 / 16;

  std::vector<std::string> large;
  if (runs("large") || runs("memory")) {
    large = makeFiles(work / "large", 16, kGiBRecords);
    // bring the input into the page cache
    copyAll(work / "large", large, work / "warm.out", false);
    fs::remove(work / "warm.out");
  }
  if (runs("large")) compare("1 GiB in 16 files", cli, work / "large", large, 1.1);

  if (runs("small")) {
    auto small = makeFiles(work / "small", 20'000, 10);
    compare("20,000 files of 10 records", cli, work / "small", small, 1.2);
    fs::remove_all(work / "small");
  }
  if (runs("many")) {
    auto many = makeFiles(work / "many", 200'000, 10);
    compare("200,000 files of 10 records", cli, work / "many", many, 1.2);
    fs::remove_all(work / "many");
  }
  if (runs("memory")) {
    auto medium = makeFiles(work / "medium", 1, (std::size_t{64} << 20) / 62);
    long at64 = peakKiB(argv[0], cli, work / "medium", medium);
    long at1024 = peakKiB(argv[0], cli, work / "large", large);
    bool flat = at64 > 0 && at1024 > 0 && at1024 - at64 <= kMemoryGrowthKiB;
    allWithin = allWithin && flat;
    std::printf(
        "vostrel-cli peak memory: %ld KiB at 64 MiB, %ld KiB at 1 GiB: %+ld KiB, bound "
        "+%ld KiB: %s\n",
        at64, at1024, at1024 - at64, kMemoryGrowthKiB, flat ? "within" : "OVER THE BOUND");
  }
  if (runs("crowded")) crowdedFolder(cli, work);
  fs::remove_all(work);
  std::puts(allWithin ? "verdict: every figure within its bound"
                      : "verdict: a figure is OVER its bound");
  return allWithin ? 0 : 1;
}
