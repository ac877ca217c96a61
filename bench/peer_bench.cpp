// vostrel-cli merge against C peers of the same protocol (bench/peer_merge.c), case by
// case, interleaved round by round: the median of the rounds' ratios, their range, and a
// verdict against each bound; then the merge's peak memory. Run by hand:
//   peer_bench PATH-TO-vostrel-cli [WORK-DIR [ROUNDS [OVERLAY-DIR]]]
// peer_merge is taken from beside this program. Cold means that the inputs' pages are
// dropped (POSIX_FADV_DONTNEED over each file) before each run, as on a share or a disk
// that has not been read yet; warm means that they are read just before each run.
// OVERLAY-DIR, a folder on an overlay file system whose upper layer lies on WORK-DIR's
// disk, as a container's root does, adds the small files merged there against the same
// merge in WORK-DIR.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher.h"
#include "work_folder.h"

namespace fs = std::filesystem;

namespace {

// Fifteen unless asked: more narrow the median where single runs vary widely.
int rounds = 15;

// Written in chunks, so that this program stays small.
void writeAmaFile(const fs::path& path, std::size_t recordCount, unsigned seed) {
  std::vector<std::uint8_t> chunk(64 + 62 * 16384);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::size_t at = 0;
  const std::size_t size = 64 + 62 * recordCount;
  while (at < size) {
    const std::size_t n = std::min(chunk.size(), size - at);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t k = at + i;
      chunk[i] = k >= 64 && (k - 64) % 62 == 0
                     ? static_cast<std::uint8_t>(0x30 + (k - 64) / 62 % 10)
                     : static_cast<std::uint8_t>(k * 31 + seed);
    }
    if (::write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) std::perror(path.c_str());
    at += n;
  }
  if (::fdatasync(fd) != 0) std::perror(path.c_str());
  ::close(fd);
}

struct Input {
  fs::path dir;
  std::vector<std::string> names;  // relative to dir
};

Input makeInput(const fs::path& dir, int files, std::size_t recordsEach) {
  fs::create_directories(dir);
  Input input{dir, {}};
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%06d.fil", i);
    input.names.push_back(name);
    writeAmaFile(dir / name, recordsEach, static_cast<unsigned>(i));
  }
  return input;
}

void dropPages(const Input& input) {
  for (const auto& name : input.names) {
    int fd = ::open((input.dir / name).c_str(), O_RDONLY);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

void warm(const Input& input) {
  std::vector<char> buffer(1 << 20);
  for (const auto& name : input.names) {
    int fd = ::open((input.dir / name).c_str(), O_RDONLY);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
}

std::vector<std::string> withNames(std::vector<std::string> args, const Input& input) {
  args.insert(args.end(), input.names.begin(), input.names.end());
  return args;
}

bool allWithin = true;
long mergePeakKiB = 0;

// What one side of a case runs, and the input it reads.
struct Side {
  const Input& input;
  std::vector<std::string> args;
};

// One case: the merge and its peer take turns, each run from a fresh start (no output,
// no dirty pages, the inputs cold or warm as asked), the first of each round alternating.
void compare(bench::Launcher& launcher, const char* what, const Side& merge, const Side& peer,
             bool cold, double bound) {
  // Warm again before each run too: this machine's kernel pages out memory it sees
  // unused for a few seconds, the page cache included, so that a case warmed once would
  // be cold in part, and each run differently.
  auto runFresh = [&](const Side& side) {
    fs::remove(side.input.dir / "800.fil");
    ::sync();
    if (cold) {
      dropPages(side.input);
    } else {
      warm(side.input);
    }
    return launcher.run(side.args);
  };
  std::vector<double> ratios;
  double mergeSum = 0, peerSum = 0;
  for (int round = 0; round < rounds; ++round) {
    bench::Launched m, p;
    if (round % 2 == 0) {
      m = runFresh(merge);
      p = runFresh(peer);
    } else {
      p = runFresh(peer);
      m = runFresh(merge);
    }
    if (m.status != 0 || p.status != 0) std::printf("  a run failed: %d, %d\n", m.status, p.status);
    ratios.push_back(m.seconds / p.seconds);
    mergeSum += m.seconds;
    peerSum += p.seconds;
    mergePeakKiB = std::max(mergePeakKiB, m.peakKiB);
  }
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios[ratios.size() / 2];
  const bool within = median <= bound;
  allWithin = allWithin && within;
  std::printf("| %s | %.3f s | %.3f s | %.2f × (%.2f–%.2f) | ≤ %.2f × | %s |\n", what,
              mergeSum / rounds, peerSum / rounds, median, ratios.front(), ratios.back(), bound,
              within ? "within" : "OVER");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: peer_bench PATH-TO-vostrel-cli [WORK-DIR [ROUNDS [OVERLAY-DIR]]]\n");
    return 2;
  }
  const std::string cli = fs::absolute(argv[1]).string();
  const std::string peer = (fs::absolute(argv[0]).parent_path() / "peer_merge").string();
  const fs::path work = bench::ownWorkFolder(
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path(), "vostrel-peers");
  if (argc > 3) rounds = std::max(1, std::atoi(argv[3]));
  const fs::path overlay = argc > 4 ? bench::ownWorkFolder(argv[4], "vostrel-peers") : fs::path();
  // 20,000 names take about 240 KB of arguments: more than a small stack limit allows.
  rlimit stack{std::size_t{64} << 20, RLIM_INFINITY};
  ::setrlimit(RLIMIT_STACK, &stack);
  bench::Launcher launcher;

  std::printf(
      "| case | merge | peer | merge / peer, median (range of %d rounds) | bound | verdict |\n",
      rounds);
  std::printf("|---|---|---|---|---|---|\n");
  // 2 KiB: the leading part and 32 records.
  const Input small = makeInput(work / "small", 20'000, 32);
  auto mergeOf = [&](const Input& in) { return withNames({cli, "merge", "-C", in.dir}, in); };
  compare(launcher, "20,000 files of 2 KiB, cold; peer opens 64 files ahead with WILLNEED",
          {small, mergeOf(small)}, {small, withNames({peer, "--ahead", "64", small.dir}, small)},
          true, 1.1);
  compare(launcher, "20,000 files of 2 KiB, warm; plain peer", {small, mergeOf(small)},
          {small, withNames({peer, small.dir}, small)}, false, 1.05);
  if (!overlay.empty()) {
    // What a container costs: each open and read passes through the overlay to the file
    // beneath, which the C peer too paid for with 1.43 to 1.45 times its time here; on
    // top of that, the 1.2 times over a plain read that merge_bench allows small files.
    // A merge that never read ahead there, as when the layer's refusal of RWF_NOWAIT
    // hid every cold file, took 4 times as long cold.
    constexpr double kOverlayBound = 1.75;
    const Input contained = makeInput(overlay / "small", 20'000, 32);
    compare(launcher, "the same 20,000 files on overlayfs, cold; peer: the merge beneath it",
            {contained, mergeOf(contained)}, {small, mergeOf(small)}, true, kOverlayBound);
    compare(launcher, "the same 20,000 files on overlayfs, warm; peer: the merge beneath it",
            {contained, mergeOf(contained)}, {small, mergeOf(small)}, false, kOverlayBound);
    fs::remove_all(overlay);
  }
  const long smallPeak = mergePeakKiB;
  fs::remove_all(small.dir);

  const Input large = makeInput(work / "large", 16, (std::size_t{1} << 30) / 62 / 16);
  compare(launcher, "1 GiB in 16 files, warm; peer starts write-back every 8 MiB",
          {large, mergeOf(large)}, {large, withNames({peer, "--writeback", "8", large.dir}, large)},
          false, 1.05);
  fs::remove_all(work);

  constexpr long kPeakBoundKiB = 8 * 1024;
  const bool small_enough = mergePeakKiB <= kPeakBoundKiB;
  allWithin = allWithin && small_enough;
  std::printf(
      "\nmerge's peak memory: %ld KiB on the small files (read ahead), %ld KiB in all; "
      "bound %ld KiB: %s\n",
      smallPeak, mergePeakKiB, kPeakBoundKiB, small_enough ? "within" : "OVER");
  std::puts(allWithin ? "verdict: every figure within its bound"
                      : "verdict: a figure is OVER its bound");
  return allWithin ? 0 : 1;
}
