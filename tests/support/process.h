#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vostrel::test {

struct ProcessResult {
  int status = -1;  // the exit status, or -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

// A program started with its standard output on a pipe, its standard error discarded.
struct RunningProgram {
  int pid = -1;
  int out = -1;  // the read end of its standard output
};
// inChild runs in the child just before the program starts.
RunningProgram startProgram(const std::filesystem::path& program,
                            const std::vector<std::string>& args, const std::filesystem::path& dir,
                            const std::function<void()>& inChild = {});

// How a hostile or unlucky caller may start the program.
struct Setup {
  bool closeInput = false;  // descriptors closed, as with ">&-"
  bool closeOutput = false;
  bool closeError = false;
  std::filesystem::path outputTo =
      {};                  // standard output into this file (say /dev/full), not captured
  long fileSizeLimit = 0;  // bytes, as "ulimit -f"; 0 for none
  std::function<void()> inChild = {};  // runs in the child just before the program starts
  std::optional<std::string> input = {};  // standard input from a pipe that carries this
};

// Runs program with args in folder dir and waits for it, capturing both streams.
ProcessResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& dir, const Setup& setup = {});
ProcessResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& dir, const std::function<void()>& inChild);

// Reads a started program's output until `lines` lines have come, or it ends.
std::string readLines(const RunningProgram& program, int lines);

// Waits for a started program: its exit status, or 128 + the signal that ended it.
int waitFor(const RunningProgram& program);

}  // namespace vostrel::test
