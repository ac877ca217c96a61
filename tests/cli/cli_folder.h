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
  // vostrel-cli as another user: the build may lie in a folder that only root may enter,
  // so that user runs a copy among the test's files.
  ProcessResult vostrelAs(unsigned uid, const std::vector<std::string>& args) {
    const auto copy = dir / "vostrel-cli";
    if (!std::filesystem::exists(copy)) {
      std::filesystem::copy_file(kCli, copy);
      std::filesystem::permissions(copy, std::filesystem::perms(0755));
    }
    return runProgram(copy, args, dir.path(), {.inChild = [uid] {
                        if (!becomeUser(uid)) ::_exit(126);
                      }});
  }
  TempDir dir;
};

}  // namespace vostrel::test
