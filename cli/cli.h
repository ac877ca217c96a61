#pragma once

#include <filesystem>
#include <span>

namespace vostrel::cli {

// Exit statuses of vostrel-cli, one meaning each; each command's help lists those it
// gives, from the table in commands.cpp.
enum class ExitStatus : int {
  ok = 0,
  // merge: 800.fil not created, not written or not replaced (an earlier one left as it
  // was), or written but not durable or not read back as written. check, inspect and
  // duplicates: a defect found, a difference from the sources, or a file not read, so
  // the answer is not whole. Any command: no list of files read, or standard output
  // failed.
  failed = 1,
  usageError = 2,
  someNotRead = 3,   // merge: 800.fil written, but some file was not read, or read in part
  repeatsFound = 4,  // duplicates, check --duplicates: records that repeat earlier ones
};

// The number the process exits with.
constexpr int code(ExitStatus status) { return static_cast<int>(status); }

// An argument as the system gave it: bytes on POSIX, UTF-16 on Windows, never converted
// on its way to the file system.
using Argument = std::filesystem::path;

// The whole program: the standard descriptors and signals made safe, the command, and
// the check that standard output took everything. Any exception ends in a message and 1.
int runProgram(std::span<const Argument> args);

}  // namespace vostrel::cli
