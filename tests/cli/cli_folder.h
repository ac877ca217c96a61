// vostrel-cli as a process, run in a fresh folder of each test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace vostrel::test {

inline const std::filesystem::path kCli = VOSTREL_CLI_PATH;

class CliFolder : public ::testing::Test {
 protected:
  ProcessResult vostrel(const std::vector<std::string>& args, const test::Setup& setup = {}) {
    return runProgram(kCli, args, dir.path(), setup);
  }
  RunningProgram start(const std::vector<std::string>& args) {
    return startProgram(kCli, args, dir.path());
  }
  TempDir dir;
};

}  // namespace vostrel::test
