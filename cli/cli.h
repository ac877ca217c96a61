#pragma once

#include <span>
#include <string>

namespace vostrel::cli {

// Exit statuses of vostrel-cli.
enum Status : int {
  kOk = 0,
  kOutputFailed = 1,  // 800.fil not created or not written; an earlier one left as it was
  kUsage = 2,
  kSomeNotRead = 3,  // 800.fil written, but some file could not be read
  kFound = 1,        // check and inspect: a defect, or a file that could not be read
  kRepeats = 4,      // duplicates, check --duplicates: records that repeat earlier ones
};

// Runs the command line given without the program's name; arguments are UTF-8.
int run(std::span<const std::string> args);

}  // namespace vostrel::cli
