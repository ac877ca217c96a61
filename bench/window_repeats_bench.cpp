// The search for repeats that follows the window's run, by hand: the run as the window
// makes it with the search (800.fil read twice once it is in place, on a thread of the
// search's own, by slot as `duplicates` reads it) against the same run without it, each in
// a process of its own, interleaved round by round. Two times are told: until the run's
// result, which the window shows at once and which the bound is about, and until the
// box, which waits for the search; each as the median of the rounds' ratios to the run
// without the search, and their range. Also the memory that the search adds to the run's
// peak, per record. Inputs: 1 GiB in 16 files whose last two repeat two earlier ones,
// warm, and 20,000 files of 10 records.
//   window_repeats_bench [FOLDER]     (it works in a new folder of its own inside FOLDER)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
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

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The child: one run over the folder's files, in name order, with or without the search.
// It prints the seconds until the result; with the search, also those until the box and
// the repeats found.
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
    std::printf("%.6f\n", since(start));
    return done ? 0 : 1;
  }
  vostrel::RunRepeatSearch repeats(options, paths.size());
  const auto start = std::chrono::steady_clock::now();
  auto result = vostrel::ConversionRun(std::move(options)).run(paths);
  if (!result.blockCount) return 1;
  repeats.ran(result);
  const double toResult = since(start);
  std::optional<vostrel::RunRepeats> found;
  std::thread([&] { found = repeats.findRepeats(); }).join();
  std::printf("%.6f %.6f %lld\n", toResult, since(start),
              found ? static_cast<long long>(found->repeated) : 0LL);
  return 0;
}

bool allWithin = true;

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

// The child's figures, as it printed them.
std::vector<double> figures(const fs::path& out) {
  std::ifstream text(out);
  std::vector<double> read;
  for (double value; text >> value;) read.push_back(value);
  return read;
}

void measure(bench::Launcher& launcher, const fs::path& self, const fs::path& dir, const char* what,
             std::uint64_t records, std::uint64_t repeated) {
  const std::vector<std::string> bare = {self.string(), "--run", "bare", dir.string()};
  const std::vector<std::string> searched = {self.string(), "--run", "search", dir.string()};
  const fs::path bareOut = dir.parent_path() / "bare.txt", out = dir.parent_path() / "out.txt";
  launcher.run(bare);  // brings the input into the page cache
  std::vector<double> toResult, toBox, bareSeconds, resultSeconds, boxSeconds;
  long barePeak = 0, searchPeak = 0;
  long long found = -1;
  for (int round = 0; round < kRounds; ++round) {
    bench::Launched b, s;
    // Each run starts with no output and no dirty pages, so that neither side pays for
    // the other's writeback or for unlinking the output before it.
    auto clean = [&] {
      fs::remove(dir / "800.fil");
      ::sync();
    };
    auto runBare = [&] {
      clean();
      b = launcher.run(bare, bareOut.string());
    };
    if (round % 2 == 0) runBare();
    clean();
    s = launcher.run(searched, out.string());
    const std::vector<double> searchedFigures = figures(out);
    if (round % 2 == 1) runBare();
    const std::vector<double> bareFigures = figures(bareOut);
    if (searchedFigures.size() != 3 || bareFigures.size() != 1) return void(allWithin = false);
    bareSeconds.push_back(bareFigures[0]);
    resultSeconds.push_back(searchedFigures[0]);
    boxSeconds.push_back(searchedFigures[1]);
    toResult.push_back(searchedFigures[0] / bareFigures[0]);
    toBox.push_back(searchedFigures[1] / bareFigures[0]);
    found = static_cast<long long>(searchedFigures[2]);
    std::fprintf(
        stderr, "round %d: alone %.3f s, with the search %.3f s to the result, %.3f s to the box\n",
        round, bareFigures[0], searchedFigures[0], searchedFigures[1]);
    barePeak = std::max(barePeak, b.peakKiB);
    searchPeak = std::max(searchPeak, s.peakKiB);
  }
  const Spread result = spread(toResult), box = spread(toBox);
  const double perRecord =
      static_cast<double>(searchPeak - barePeak) * 1024 / static_cast<double>(records);
  const bool right = found == static_cast<long long>(repeated);
  const bool fast = result.median <= kAllowedRatio;
  const bool small = perRecord <= kAllowedPerRecord;
  allWithin = allWithin && right && fast && small;
  std::printf(
      "| %s | %llu | %.3f s | %.3f s, %.3f × (%.3f–%.3f), ≤ %.2f × | %.3f s, %.3f × (%.3f–%.3f) "
      "| %ld → %ld KiB, %.2f B per record, ≤ %.0f | %lld repeats%s | %s |\n",
      what, static_cast<unsigned long long>(records), spread(bareSeconds).median,
      spread(resultSeconds).median, result.median, result.low, result.high, kAllowedRatio,
      spread(boxSeconds).median, box.median, box.low, box.high, barePeak, searchPeak, perRecord,
      kAllowedPerRecord, found, right ? "" : " (WRONG)",
      right && fast && small ? "within" : "OVER");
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
      "| input, warm | records | run alone, median | until the result with the search, median, "
      "its ratio to the run alone (range of %d rounds) | until the box, median, ratio (range) "
      "| peak memory without → with | found | verdict |\n|---|---|---|---|---|---|---|---|\n",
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
