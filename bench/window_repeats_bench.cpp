// The search for repeats that follows the window's run, by hand: the run as the window
// makes it with the search (its hashes gathered in the run's own pass, then 800.fil read
// once to confirm them) against the same run without it, each in a process of its own,
// interleaved round by round: the median of the rounds' ratios and their range, and the
// memory that the search adds to the run's peak, per record. Inputs: 1 GiB in 16 files
// whose last two repeat two earlier ones, warm, and 20,000 files of 10 records.
//   window_repeats_bench [FOLDER]     (it works in a new folder of its own inside FOLDER)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ama_input.h"
#include "conversion/conversion_run.h"
#include "diagnostics/run_repeats.h"
#include "launcher.h"
#include "work_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 7;
// The search may slow the window's run by a tenth at most.
constexpr double kAllowedRatio = 1.10;
// It keeps at most 8 bytes per record of the run, beside a few fixed buffers.
constexpr double kAllowedPerRecord = 8.0;

using bench::writeAmaFile;

// files of recordsEach records; the last `repeating` hold again what the files just
// before the middle hold.
void makeInput(const fs::path& dir, int files, std::uint64_t recordsEach, int repeating) {
  fs::create_directories(dir);
  for (int f = 0; f < files; ++f) {
    const int source = f < files - repeating ? f : files / 2 - repeating + f - (files - repeating);
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.fil", f);
    writeAmaFile(dir / name, recordsEach * static_cast<std::uint64_t>(source), recordsEach);
  }
}

// The child: one run over the folder's files, in name order, with or without the search.
int runOnce(const fs::path& dir, bool search) {
  vostrel::PathList paths;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".fil" && entry.path().filename() != "800.fil") {
      paths.push_back(entry.path());
    }
  }
  std::sort(paths.begin(), paths.end());
  vostrel::RunOptions options;
  options.output = dir / "800.fil";
  if (!search) {
    const auto start = std::chrono::steady_clock::now();
    const bool done = vostrel::ConversionRun(std::move(options)).run(paths).blockCount.has_value();
    std::fprintf(stderr, "run alone %.3f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return done ? 0 : 1;
  }
  vostrel::RunRepeatSearch repeats(options, paths.size());
  const auto start = std::chrono::steady_clock::now();
  auto result = vostrel::ConversionRun(std::move(options)).run(paths);
  if (!result.blockCount) return 1;
  const auto ran = std::chrono::steady_clock::now();
  auto found = repeats.finish();
  const auto end = std::chrono::steady_clock::now();
  std::fprintf(stderr, "run with hashing %.3f s, search after it %.3f s\n",
               std::chrono::duration<double>(ran - start).count(),
               std::chrono::duration<double>(end - ran).count());
  std::printf("%lld\n", found ? static_cast<long long>(found->repeated) : 0LL);
  return 0;
}

bool allWithin = true;

void measure(bench::Launcher& launcher, const fs::path& self, const fs::path& dir, const char* what,
             std::uint64_t records, std::uint64_t repeated) {
  const std::vector<std::string> bare = {self.string(), "--run", "bare", dir.string()};
  const std::vector<std::string> searched = {self.string(), "--run", "search", dir.string()};
  const fs::path out = dir.parent_path() / "out.txt";
  launcher.run(bare);  // brings the input into the page cache
  std::vector<double> ratios;
  long barePeak = 0, searchPeak = 0;
  for (int round = 0; round < kRounds; ++round) {
    bench::Launched b, s;
    if (round % 2 == 0) b = launcher.run(bare);
    s = launcher.run(searched, out.string());
    if (round % 2 == 1) b = launcher.run(bare);
    ratios.push_back(s.seconds / b.seconds);
    barePeak = std::max(barePeak, b.peakKiB);
    searchPeak = std::max(searchPeak, s.peakKiB);
  }
  std::ifstream text(out);
  long long found = -1;
  text >> found;
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios[ratios.size() / 2];
  const double perRecord =
      static_cast<double>(searchPeak - barePeak) * 1024 / static_cast<double>(records);
  const bool right = found == static_cast<long long>(repeated);
  const bool fast = median <= kAllowedRatio;
  const bool small = perRecord <= kAllowedPerRecord;
  allWithin = allWithin && right && fast && small;
  std::printf(
      "| %s | %llu | %.3f × (%.3f–%.3f), ≤ %.2f × | %ld → %ld KiB, %.2f B per record, "
      "≤ %.0f | %lld repeats%s | %s |\n",
      what, static_cast<unsigned long long>(records), median, ratios.front(), ratios.back(),
      kAllowedRatio, barePeak, searchPeak, perRecord, kAllowedPerRecord, found,
      right ? "" : " (WRONG)", right && fast && small ? "within" : "OVER");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--run") == 0) {
    return runOnce(argv[3], std::strcmp(argv[2], "search") == 0);
  }
  bench::Launcher launcher;
  const fs::path self = fs::canonical("/proc/self/exe");
  const fs::path work = bench::ownWorkFolder(
      argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path(), "vostrel-window-repeats-bench");
  std::printf(
      "| input, warm | records | with the search / without, median (range of %d rounds) "
      "| peak memory without → with | found | verdict |\n|---|---|---|---|---|---|\n",
      kRounds);
  const std::uint64_t each = (std::uint64_t{1} << 30) / 62 / 16;
  makeInput(work / "large", 16, each, 2);
  measure(launcher, self, work / "large", "1 GiB in 16 files, the last two repeat two earlier",
          each * 16, each * 2);
  fs::remove_all(work / "large");
  makeInput(work / "small", 20000, 10, 0);
  measure(launcher, self, work / "small", "20,000 files of 10 records, no repeats", 200000, 0);
  fs::remove_all(work);
  std::puts(allWithin ? "verdict: PASS" : "verdict: FAIL");
  return allWithin ? 0 : 1;
}
