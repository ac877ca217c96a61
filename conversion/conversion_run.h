#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "conversion/file.h"
#include "conversion/format.h"

namespace vostrel {

using PathList = std::vector<std::filesystem::path>;
using FileStarted = std::function<void(const std::filesystem::path&)>;

enum class RunStatus {
  completed,         // the output was written; blockCount holds its blocks
  outputNotCreated,  // nothing written, an earlier output untouched
  outputFailed,      // writing failed; an earlier output untouched
  outputTooLarge,    // the records would take the output to its size limit; likewise
};
// The statuses run from 0 to one below this, for code that goes through them all.
inline constexpr int kRunStatusCount = 4;

struct UnreadFile {
  std::filesystem::path path;
  std::error_code reason;
};

struct RunResult {
  RunStatus status = RunStatus::completed;
  std::error_code reason;       // why the output was not created or written
  std::int32_t blockCount = 0;  // of a completed run, the first block included
  // Paths that could not be opened or read to their end, in list order. A file that
  // failed part way gave its records up to the failure.
  std::vector<UnreadFile> unread;

  std::optional<std::int32_t> count() const {
    return status == RunStatus::completed ? std::optional(blockCount) : std::nullopt;
  }
};

struct RunOptions {
  std::filesystem::path output = kOutputName;
  std::int64_t outputLimit = kOutputLimit;  // the output stays below this many bytes
  IoFaults* faults = nullptr;
};

// Merges the records of the source files, in list order, into one stream of blocks.
class ConversionRun {
 public:
  explicit ConversionRun(RunOptions options = {}) : options_(std::move(options)) {}

  // onFileStarted is called with each path just before that file is taken up.
  RunResult run(const PathList& paths, const FileStarted& onFileStarted = {}) const;

 private:
  RunOptions options_;
};

}  // namespace vostrel
