#pragma once

#include <filesystem>
#include <functional>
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
RunningProgram startProgram(const std::filesystem::path& program,
                            const std::vector<std::string>& args, const std::filesystem::path& dir);

// Runs program with args in folder dir and waits for it, capturing both streams.
// inChild, when given, runs in the child just before the program starts: to set a limit.
ProcessResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& dir,
                         const std::function<void()>& inChild = {});

}  // namespace vostrel::test
