// The search for repeated records on 64 MiB, 1 GiB and 4 GiB of AMA files that hold a
// repeated transfer: its time against merge of the same input, interleaved round by
// round (the median of the rounds' ratios and their range), and its peak memory per
// record. Both are vostrel-cli processes. 800.fil stays below 2 GiB, so merge takes 4 GiB
// as two runs of 2 GiB, one per folder, and its time is theirs together. Run by hand:
//   duplicates_bench PATH-TO-vostrel-cli [WORK-DIR]
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ama_input.h"
#include "diagnostics/repeat_finder.h"
#include "launcher.h"
#include "work_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 16;
constexpr int kRounds = 5;
constexpr double kAllowedRatio = 1.0;
constexpr double kAllowedPerRecord = 8.0;  // the whole process, fixed buffers included
// The second transfer: the last two files hold again what files 6 and 7 hold.
constexpr int kRepeatedFrom = 6;
constexpr int kRepeatedFiles = 2;

using bench::writeAmaFile;

std::vector<std::string> makeInput(const fs::path& dir, std::uint64_t recordsEach) {
  fs::create_directories(dir);
  std::vector<std::string> names;
  for (int f = 0; f < kFiles; ++f) {
    int source = f < kFiles - kRepeatedFiles ? f : kRepeatedFrom + f - (kFiles - kRepeatedFiles);
    names.push_back(dir / ("f" + std::to_string(f) + ".fil"));
    writeAmaFile(names.back(), recordsEach * static_cast<std::uint64_t>(source), recordsEach);
  }
  return names;
}

struct Measured : bench::Launched {
  std::string lastLine;
};

// Runs the CLI with its output in a file; the time, its peak resident memory, its last
// line.
Measured runCli(bench::Launcher& launcher, const fs::path& cli, std::vector<std::string> args,
                const fs::path& out) {
  args.insert(args.begin(), cli.string());
  Measured m{launcher.run(args, out.string()), {}};
  std::ifstream text(out);
  for (std::string line; std::getline(text, line);) m.lastLine = line;
  return m;
}

long ownPeakKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool allWithin = true;

// One size: merge (in parts of at most 2 GiB) and duplicates take turns; the verdict on
// time, memory and the report.
void measure(bench::Launcher& launcher, const fs::path& cli, const fs::path& work, const char* what,
             std::uint64_t recordsEach) {
  const auto names = makeInput(work / "in", recordsEach);
  const std::uint64_t records = recordsEach * kFiles;
  const std::uint64_t repeated = recordsEach * kRepeatedFiles;
  const std::uint64_t partBytes = std::uint64_t{2} << 30;
  const std::size_t parts = recordsEach * 62 * kFiles >= partBytes ? 2 : 1;
  std::vector<std::vector<std::string>> mergeArgs;
  for (std::size_t p = 0; p < parts; ++p) {
    fs::create_directories(work / ("out" + std::to_string(p)));
    std::vector<std::string> args = {"merge", "-C", (work / ("out" + std::to_string(p))).string()};
    const auto from = names.begin() + static_cast<std::ptrdiff_t>(p * names.size() / parts);
    const auto to = names.begin() + static_cast<std::ptrdiff_t>((p + 1) * names.size() / parts);
    args.insert(args.end(), from, to);
    mergeArgs.push_back(args);
  }
  std::vector<std::string> dupArgs = {"duplicates"};
  dupArgs.insert(dupArgs.end(), names.begin(), names.end());
  auto merge = [&] {
    Measured sum;
    for (const auto& args : mergeArgs) {
      Measured m = runCli(launcher, cli, args, work / "out.txt");
      sum.seconds += m.seconds;
      sum.peakKiB = std::max(sum.peakKiB, m.peakKiB);
      sum.status = std::max(sum.status, m.status);
    }
    return sum;
  };
  merge();  // brings the input into the page cache
  std::vector<double> ratios;
  Measured dup;
  for (int round = 0; round < kRounds; ++round) {
    Measured m, d;
    if (round % 2 == 0) m = merge();
    d = runCli(launcher, cli, dupArgs, work / "out.txt");
    if (round % 2 == 1) m = merge();
    ratios.push_back(d.seconds / m.seconds);
    if (round == 0 || d.peakKiB > dup.peakKiB) dup = d;
  }
  fs::remove_all(work);
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios[ratios.size() / 2];
  const double perRecord = static_cast<double>(dup.peakKiB) * 1024 / static_cast<double>(records);
  const std::string expected =
      "Повторяющихся записей: " + std::to_string(repeated) + " из " + std::to_string(records);
  const bool found = dup.status == 4 && dup.lastLine == expected;
  const bool fast = median <= kAllowedRatio;
  const bool small = perRecord <= kAllowedPerRecord;
  allWithin = allWithin && found && fast && small;
  std::printf(
      "| %s | %llu | %.2f × (%.2f–%.2f), ≤ %.1f × | %ld KiB, %.2f B per record, ≤ %.0f | %s | %s "
      "|\n",
      what, static_cast<unsigned long long>(records), median, ratios.front(), ratios.back(),
      kAllowedRatio, dup.peakKiB, perRecord, kAllowedPerRecord,
      found ? "right" : ("WRONG: " + dup.lastLine).c_str(),
      found && fast && small ? "within" : "OVER");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: duplicates_bench PATH-TO-vostrel-cli [WORK-DIR]\n");
    return 2;
  }
  bench::Launcher launcher;
  fs::path cli = fs::absolute(argv[1]);
  const fs::path work = bench::ownWorkFolder(
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path(), "vostrel-dup-bench");
  std::printf(
      "| input (16 files, the last two repeat two earlier) | records | duplicates / merge, "
      "median (range of %d rounds) | peak memory | report | verdict |\n",
      kRounds);
  std::printf("|---|---|---|---|---|---|\n");
  measure(launcher, cli, work, "64 MiB", (std::uint64_t{64} << 20) / 62 / kFiles);
  measure(launcher, cli, work, "1 GiB", (std::uint64_t{1} << 30) / 62 / kFiles);
  measure(launcher, cli, work, "4 GiB", (std::uint64_t{4} << 30) / 62 / kFiles);
  std::printf("this program's own peak: %ld KiB\n", ownPeakKiB());
  std::puts(allWithin ? "verdict: PASS" : "verdict: FAIL");
  return allWithin ? 0 : 1;
}
