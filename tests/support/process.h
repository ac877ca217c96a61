#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vostrel::testing {

struct ProcessResult {
  int status = -1;  // the exit status, or -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

// Runs program with args in folder dir and waits for it, capturing both streams.
ProcessResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& dir);

}  // namespace vostrel::testing
