#pragma once

#include <filesystem>
#include <span>

namespace vostrel::cli {

// Exit statuses of vostrel-cli.
enum Status : int {
  kOk = 0,
  // 800.fil not created, not written or not replaced; no file or list of files read; or
  // standard output failed. An earlier 800.fil is left as it was.
  kOutputFailed = 1,
  kUsage = 2,
  kSomeNotRead = 3,   // 800.fil written, but some file could not be read
  kDefectsFound = 1,  // check and inspect: a defect, or a file that could not be read
  kRepeats = 4,       // duplicates, check --duplicates: records that repeat earlier ones
};

// An argument as the system gave it: bytes on POSIX, UTF-16 on Windows, never converted
// on its way to the file system.
using Argument = std::filesystem::path;

// Runs the command line given without the program's name.
int run(std::span<const Argument> args);
// The whole program: the standard descriptors and signals made safe, the command, and
// the check that standard output took everything. Any exception ends in a message and 1.
int runProgram(std::span<const Argument> args);

}  // namespace vostrel::cli
