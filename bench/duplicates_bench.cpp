// The search for repeated records on 1 GiB of AMA files that hold a repeated transfer:
// its time against merge of the same input, and its peak memory per record. Both are
// vostrel-cli processes. Run by hand:
//   duplicates_bench PATH-TO-vostrel-cli [WORK-DIR]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/duplicate_finder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 16;
constexpr std::uint64_t kRecordsEach = (std::uint64_t{1} << 30) / 62 / kFiles;
// The second transfer: the last two files hold again what files 6 and 7 hold.
constexpr int kRepeatedFrom = 6;
constexpr int kRepeatedFiles = 2;

// Record i of a transfer: byte 0 never the end mark, every record different.
void makeRecord(std::uint64_t i, std::uint8_t* out) {
  std::uint64_t x = i * 0x9E3779B97F4A7C15 + 1;
  out[0] = static_cast<std::uint8_t>(1 + i % 255);
  for (int k = 1; k < 62; ++k) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9;
    out[k] = static_cast<std::uint8_t>(x >> 56);
  }
  for (int k = 1; k < 9; ++k) out[k] = static_cast<std::uint8_t>(i >> (8 * (k - 1)));
}

// Written in chunks, so that this process stays small: its children inherit its peak.
void writeAmaFile(const fs::path& path, std::uint64_t first, std::uint64_t count) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint8_t> chunk(62 * 16384, 0x55);
  out.write(reinterpret_cast<const char*>(chunk.data()), 64);
  for (std::uint64_t i = first; i < first + count;) {
    std::size_t n = 0;
    for (; n < 16384 && i < first + count; ++n, ++i) makeRecord(i, chunk.data() + 62 * n);
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(62 * n));
  }
}

std::vector<std::string> makeInput(const fs::path& dir) {
  fs::create_directories(dir);
  std::vector<std::string> names;
  for (int f = 0; f < kFiles; ++f) {
    int source = f < kFiles - kRepeatedFiles ? f : kRepeatedFrom + f - (kFiles - kRepeatedFiles);
    names.push_back(dir / ("f" + std::to_string(f) + ".fil"));
    writeAmaFile(names.back(), kRecordsEach * static_cast<std::uint64_t>(source), kRecordsEach);
  }
  return names;
}

struct Measured {
  double seconds = 0;
  long peakKiB = 0;
  int status = -1;
  std::string lastLine;
};

// Runs the CLI with its output in a file; the time, its peak resident memory, its last line.
Measured runCli(const fs::path& cli, std::vector<std::string> args, const fs::path& out) {
  args.insert(args.begin(), cli.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Measured m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakKiB = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream text(out);
  for (std::string line; std::getline(text, line);) m.lastLine = line;
  return m;
}

Measured best(const fs::path& cli, const std::vector<std::string>& args, const fs::path& out,
              int rounds = 3) {
  Measured best = runCli(cli, args, out);
  for (int i = 1; i < rounds; ++i) {
    Measured m = runCli(cli, args, out);
    if (m.seconds < best.seconds) best = m;
  }
  return best;
}

long ownPeakKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: duplicates_bench PATH-TO-vostrel-cli [WORK-DIR]\n");
    return 2;
  }
  fs::path cli = fs::absolute(argv[1]);
  fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "vostrel-dup-bench";
  auto names = makeInput(work / "in");
  const std::uint64_t records = kRecordsEach * kFiles;
  const std::uint64_t repeated = kRecordsEach * kRepeatedFiles;

  std::vector<std::string> mergeArgs = {"merge", "-C", work.string()};
  mergeArgs.insert(mergeArgs.end(), names.begin(), names.end());
  std::vector<std::string> dupArgs = {"duplicates"};
  dupArgs.insert(dupArgs.end(), names.begin(), names.end());

  best(cli, mergeArgs, work / "out.txt", 1);  // brings the input into the page cache
  Measured merge = best(cli, mergeArgs, work / "out.txt");
  Measured dup = best(cli, dupArgs, work / "out.txt");
  fs::remove_all(work);

  const std::string expected =
      "Повторяющихся записей: " + std::to_string(repeated) + " из " + std::to_string(records);
  const double ratio = dup.seconds / merge.seconds;
  const double perRecord = static_cast<double>(dup.peakKiB) * 1024 / static_cast<double>(records);
  // Besides the table: the reader's buffer, the read-back windows, the program itself.
  const long allowedKiB =
      static_cast<long>(records * vostrel::kDuplicateBytesPerRecord / 1024) + 16 * 1024;
  constexpr double kAllowedRatio = 2.0;

  std::printf("input: %d files, %llu records (%.2f GiB), %llu of them repeated\n", kFiles,
              static_cast<unsigned long long>(records), (records * 62.0 + kFiles * 64) / (1 << 30),
              static_cast<unsigned long long>(repeated));
  std::printf("merge       %.3f s, peak %ld KiB\n", merge.seconds, merge.peakKiB);
  std::printf("duplicates  %.3f s, peak %ld KiB (%.1f bytes per record), exit %d\n", dup.seconds,
              dup.peakKiB, perRecord, dup.status);
  std::printf("this program's own peak, which its children start from: %ld KiB\n", ownPeakKiB());
  bool found = dup.status == 4 && dup.lastLine == expected;
  bool fast = ratio <= kAllowedRatio;
  bool small = dup.peakKiB <= allowedKiB;
  std::printf("report: %s (%s)\n", found ? "right" : "WRONG", dup.lastLine.c_str());
  std::printf("time: %.2f x merge, allowed %.1f x: %s\n", ratio, kAllowedRatio,
              fast ? "within" : "OVER");
  std::printf("memory: %ld KiB, allowed %ld KiB (%zu bytes per record + 16 MiB): %s\n", dup.peakKiB,
              allowedKiB, vostrel::kDuplicateBytesPerRecord, small ? "within" : "OVER");
  std::printf("verdict: %s\n", found && fast && small ? "PASS" : "FAIL");
  return found && fast && small ? 0 : 1;
}
