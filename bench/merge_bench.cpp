// Merge speed against a plain read()/write() copy of the same input, and the peak
// memory of vostrel-cli. Run by hand: merge_bench PATH-TO-vostrel-cli [WORK-DIR]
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

#include "conversion/conversion_run.h"

namespace fs = std::filesystem;
using vostrel::PathList;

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

PathList makeFiles(const fs::path& dir, int files, std::size_t recordsEach) {
  fs::create_directories(dir);
  PathList paths;
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.fil", i);
    paths.push_back(dir / name);
    writeAmaFile(paths.back(), recordsEach, static_cast<unsigned>(i));
  }
  return paths;
}

void copyAll(const PathList& paths, const fs::path& output) {
  std::vector<char> buffer(1 << 20);
  int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (const auto& path : paths) {
    int in = ::open(path.c_str(), O_RDONLY);
    for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;) {
      if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) std::perror("write");
    }
    ::close(in);
  }
  ::close(out);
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

const char* verdict(bool within) { return within ? "within its bound" : "OVER ITS BOUND"; }

bool compare(const char* what, const PathList& paths, const fs::path& dir, double allowed) {
  double copy = bestSeconds(dir / "copy.out", [&] { copyAll(paths, dir / "copy.out"); });
  double merge = bestSeconds(dir / "800.fil", [&] {
    auto result = vostrel::ConversionRun({.output = dir / "800.fil"}).run(paths);
    if (!result.blockCount) std::puts("merge failed");
  });
  fs::remove(dir / "copy.out");
  bool within = merge / copy <= allowed;
  std::printf("%-28s copy %.3f s, merge %.3f s: %.2f x, bound %.1f x: %s\n", what, copy, merge,
              merge / copy, allowed, verdict(within));
  return within;
}

// The peak of a child counts the pages of the process it was forked from, so the CLI is
// started from a fresh copy of this program, which is small, and not from this one.
long peakKiB(const fs::path& self, const fs::path& cli, const fs::path& dir,
             const PathList& paths) {
  std::vector<std::string> args = {self.string(), "--measure", cli.string(),
                                   "merge",       "-C",        dir.string()};
  for (const auto& p : paths) args.push_back(p.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return -1;
  pid_t launcher = ::fork();
  if (launcher == 0) {
    ::dup2(out[1], 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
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
    std::fprintf(stderr, "usage: merge_bench PATH-TO-vostrel-cli [WORK-DIR]\n");
    return 2;
  }
  fs::path cli = argv[1];
  fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "vostrel-bench";
  // Memory must not grow with the input: a sixteenfold input may cost only noise.
  constexpr long kMemoryGrowthKiB = 512;
  constexpr std::size_t kGiBRecords = (std::size_t{1} << 30) / 62 / 16;

  auto large = makeFiles(work / "large", 16, kGiBRecords);
  copyAll(large, work / "warm.out");  // bring the input into the page cache
  bool within = compare("1 GiB in 16 files", large, work, 1.2);

  auto small = makeFiles(work / "small", 20'000, 10);
  within &= compare("20,000 files of 10 records", small, work, 1.5);

  auto medium = makeFiles(work / "medium", 1, (std::size_t{64} << 20) / 62);
  long at64 = peakKiB(argv[0], cli, work, medium);
  long at1024 = peakKiB(argv[0], cli, work, large);
  bool flat = at64 > 0 && at1024 > 0 && at1024 - at64 <= kMemoryGrowthKiB;
  std::printf(
      "vostrel-cli peak memory: %ld KiB at 64 MiB, %ld KiB at 1 GiB: %+ld KiB, bound "
      "+%ld KiB: %s\n",
      at64, at1024, at1024 - at64, kMemoryGrowthKiB, verdict(flat));
  within &= flat;
  fs::remove_all(work);
  std::puts(within ? "All figures within their bounds." : "Some figure is over its bound.");
  return within ? 0 : 1;
}
