// check 800.fil --against FILE... against reading the same sources and 800.fil once (a
// plain read() of each file in 1 MiB pieces, by this program in a process of its own),
// interleaved round by round, warm and cold (each file's pages dropped with
// POSIX_FADV_DONTNEED before each run); and the check's peak memory, which must not grow
// with the input. Then merge --verify against merge alone on 1 GiB, cold, interleaved:
// the cost of reading 800.fil back from the disk. Run by hand:
//   check_bench PATH-TO-vostrel-cli [WORK-DIR]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher.h"
#include "work_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 7;
// The check reads what the plain reads read, and compares 60 bytes a record in memory.
constexpr double kAllowedRatio = 1.10;
// Fixed buffers (the reader's and the 800 file's, 256 KiB each, for each of up to four
// threads) and the program itself: the same for 64 MiB as for 1 GiB.
constexpr long kAllowedPeakKiB = 16 * 1024;
// Reading 1 GiB back costs a read of what merge reads and writes once each.
constexpr double kAllowedVerifyRatio = 1.25;

void writeAmaFile(const fs::path& path, std::uint64_t first, std::uint64_t count) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> chunk(62 * 16384, 0x55);
  out.write(chunk.data(), 64);
  for (std::uint64_t i = first; i < first + count;) {
    std::size_t n = 0;
    for (; n < 16384 && i < first + count; ++n, ++i) {
      for (int k = 0; k < 62; ++k) chunk[62 * n + k] = static_cast<char>((i * 131 + k * 7) >> 3);
      chunk[62 * n] = static_cast<char>(1 + i % 255);
    }
    out.write(chunk.data(), static_cast<std::streamsize>(62 * n));
  }
}

// Reads each file named in the list once: the floor that the check is measured against.
int readOnce(const char* list) {
  std::ifstream names(list);
  std::vector<char> buffer(1 << 20);
  for (std::string name; std::getline(names, name);) {
    int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return 1;
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
  return 0;
}

void dropPages(const std::vector<std::string>& files) {
  for (const auto& f : files) {
    int fd = ::open(f.c_str(), O_RDONLY);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

struct Input {
  std::vector<std::string> sources;
  fs::path list;      // the sources, one a line
  fs::path withFile;  // the sources and 800.fil, one a line
  fs::path file;      // 800.fil
};

Input makeInput(bench::Launcher& launcher, const fs::path& cli, const fs::path& dir, int files,
                std::uint64_t recordsEach) {
  fs::create_directories(dir);
  Input in{{}, dir / "list", dir / "list-and-800", dir / "800.fil"};
  std::ofstream list(in.list), both(in.withFile);
  for (int f = 0; f < files; ++f) {
    in.sources.push_back(dir / ("f" + std::to_string(f) + ".fil"));
    writeAmaFile(in.sources.back(), recordsEach * static_cast<std::uint64_t>(f), recordsEach);
    list << in.sources.back() << '\n';
    both << in.sources.back() << '\n';
  }
  both << in.file.string() << '\n';
  list.close();
  both.close();
  launcher.run({cli.string(), "merge", "-C", dir.string(), "--files-from", in.list.string()});
  return in;
}

bool allWithin = true;

void measure(bench::Launcher& launcher, const fs::path& cli, const fs::path& self, const Input& in,
             const char* what, bool cold) {
  std::vector<std::string> all = in.sources;
  all.push_back(in.file.string());
  const std::vector<std::string> check = {cli.string(), "check",        in.file.string(),
                                          "--against",  "--files-from", in.list.string()};
  const std::vector<std::string> floor = {self.string(), "--read-once", in.withFile.string()};
  std::vector<double> ratios;
  long peak = 0;
  bool matched = true;
  auto run = [&](const std::vector<std::string>& args) {
    if (cold) dropPages(all);
    return launcher.run(args);
  };
  run(check);
  for (int round = 0; round < kRounds; ++round) {
    bench::Launched c, r;
    if (round % 2 == 0) c = run(check);
    r = run(floor);
    if (round % 2 == 1) c = run(check);
    ratios.push_back(c.seconds / r.seconds);
    peak = std::max(peak, c.peakKiB);
    matched = matched && c.status == 0;
  }
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios[ratios.size() / 2];
  const bool ok = matched && median <= kAllowedRatio && peak <= kAllowedPeakKiB;
  allWithin = allWithin && ok;
  std::printf("| %s, %s | %.3f × (%.3f–%.3f), ≤ %.2f × | %ld KiB, ≤ %ld | %s | %s |\n", what,
              cold ? "cold" : "warm", median, ratios.front(), ratios.back(), kAllowedRatio, peak,
              kAllowedPeakKiB, matched ? "matches" : "WRONG", ok ? "within" : "OVER");
  std::fflush(stdout);
}

// merge with and without --verify, each on sources dropped from the cache.
void measureVerify(bench::Launcher& launcher, const fs::path& cli, const Input& in) {
  const std::vector<std::string> merge = {cli.string(),   "merge",
                                          "-C",           in.file.parent_path().string(),
                                          "--files-from", in.list.string()};
  std::vector<std::string> verify = merge;
  verify.insert(verify.begin() + 2, "--verify");
  std::vector<double> ratios;
  bool ok = true;
  auto run = [&](const std::vector<std::string>& args) {
    dropPages(in.sources);
    auto r = launcher.run(args);
    ok = ok && r.status == 0;
    return r.seconds;
  };
  for (int round = 0; round < kRounds; ++round) {
    double plain = 0, verified = 0;
    if (round % 2 == 0) plain = run(merge);
    verified = run(verify);
    if (round % 2 == 1) plain = run(merge);
    ratios.push_back(verified / plain);
  }
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios[ratios.size() / 2];
  ok = ok && median <= kAllowedVerifyRatio;
  allWithin = allWithin && ok;
  std::printf(
      "| merge --verify / merge, 1 GiB in 16 files, cold | %.3f × (%.3f–%.3f), ≤ %.2f × | %s |\n",
      median, ratios.front(), ratios.back(), kAllowedVerifyRatio, ok ? "within" : "OVER");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--read-once") return readOnce(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: check_bench PATH-TO-vostrel-cli [WORK-DIR]\n");
    return 2;
  }
  bench::Launcher launcher;
  const fs::path cli = fs::absolute(argv[1]);
  const fs::path work = bench::ownWorkFolder(
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path(), "vostrel-check-bench");
  const fs::path program = fs::read_symlink("/proc/self/exe");
  std::printf(
      "| input | check --against / reading each file once, median (range of %d rounds) "
      "| peak memory | verdict on 800.fil | bound |\n|---|---|---|---|---|\n",
      kRounds);
  struct Case {
    const char* what;
    int files;
    std::uint64_t recordsEach;
  };
  for (Case c : {Case{"64 MiB in 16 files", 16, (std::uint64_t{64} << 20) / 62 / 16},
                 Case{"1 GiB in 16 files", 16, (std::uint64_t{1} << 30) / 62 / 16},
                 Case{"20,000 files of 2 KiB", 20000, 32}}) {
    const Input in = makeInput(launcher, cli, work, c.files, c.recordsEach);
    measure(launcher, cli, program, in, c.what, false);
    measure(launcher, cli, program, in, c.what, true);
    fs::remove_all(work);
  }
  std::printf("\n| case | median (range of %d rounds), bound | verdict |\n|---|---|---|\n",
              kRounds);
  const Input in = makeInput(launcher, cli, work, 16, (std::uint64_t{1} << 30) / 62 / 16);
  measureVerify(launcher, cli, in);
  fs::remove_all(work);
  std::puts(allWithin ? "verdict: PASS" : "verdict: FAIL");
  return allWithin ? 0 : 1;
}
