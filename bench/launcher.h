// Runs that the benchmarks time, with the peak memory of the program run alone. A child
// that posix_spawn starts shares its parent's memory until it execs, and the kernel then
// counts the parent's peak as the child's: a benchmark grown large with its inputs would
// measure itself. So the runs are started by a small process forked before it grows.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Launched {
  double seconds = 0;
  long peakKiB = 0;
  int status = -1;  // the exit status, or -1
};

class Launcher {
 public:
  // Forks the launching process: to be made first thing in main.
  Launcher();
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Runs args (the program's path first) with standard output into the file out.
  Launched run(const std::vector<std::string>& args, const std::string& out = "/dev/null");

 private:
  int requests_ = -1;
  int replies_ = -1;
  int pid_ = -1;
};

}  // namespace bench
