#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "conversion/ama_file_reader.h"
#include "conversion/format.h"
#include "platform/file.h"
#include "platform/run_error.h"

namespace vostrel {

using PathList = std::vector<std::filesystem::path>;
using FileStarted = std::function<void(const std::filesystem::path&)>;
using Progress = std::function<void()>;

// A long file is carried in steps of this many records, with a progress tick after each:
// about 250 KiB, a few milliseconds from the page cache, under 100 ms from a medium that
// gives 3 MB/s.
inline constexpr int kProgressRecords = 4096;

enum class RunStatus {
  completed,          // the output was written; blockCount holds its blocks
  outputNotCreated,   // nothing written, an earlier output untouched
  outputFailed,       // writing failed; an earlier output untouched
  outputTooLarge,     // the records would take the output to its size limit; likewise
  nothingRead,        // not one path of the list could be read: nothing replaced
  outputNotReplaced,  // written, but moving it onto an earlier output was refused
  // The new output is in place, but a sync after the move failed: it may not survive a
  // power failure. No block count: the run does not count as done.
  outputNotDurable,
  // The new output is in place, but read back from the disk (RunOptions::verify) it
  // differs from what was written, or cannot be read: reason says which. No block count.
  outputReadsBackWrong,
};
// The statuses run from 0 to one below this, for code that goes through them all.
inline constexpr int kRunStatusCount = static_cast<int>(RunStatus::outputReadsBackWrong) + 1;

// What the run took from one file of the list, as merge takes it.
struct SourceTaken {
  std::int64_t records = 0;
  RecordsEnd end = RecordsEnd::notYet;
  std::size_t dropped = 0;  // shortTail: the bytes of the part record left out
  friend bool operator==(const SourceTaken&, const SourceTaken&) = default;
};
// Called after each file of the list that was read, with its place in the list.
using FileTaken = std::function<void(std::size_t index, const SourceTaken& taken)>;

// What became of a path of the list that the run did not take whole.
enum class NotTakenKind {
  notRead,     // it gave no records: not opened, not read, or too large alone for the output
  readInPart,  // it failed or changed part way: the records it gave before are in the output
  skipped,     // the output itself or the run's lock, never read: no failure
};

// A path of the list not taken whole, and what became of it.
struct SourceNotTaken {
  std::size_t index = 0;  // its place in the run's list
  std::filesystem::path path;
  NotTakenKind kind = NotTakenKind::notRead;
  std::error_code reason;
  std::int64_t records = 0;  // readInPart: the records it gave, which the output holds

  // Not read whole, which leaves the output short of its records; a file skipped is not.
  bool unread() const { return kind != NotTakenKind::skipped; }
  friend bool operator==(const SourceNotTaken&, const SourceNotTaken&) = default;
};
// In list order, each place of the list at most once.
using NotTakenList = std::vector<SourceNotTaken>;

inline std::size_t unreadCount(const NotTakenList& files) {
  return static_cast<std::size_t>(std::ranges::count_if(files, &SourceNotTaken::unread));
}

struct RunResult {
  RunStatus status = RunStatus::completed;
  std::error_code reason;  // why the output was not created or written
  // Whose file the reason is about, where it names one: another user's 800.fil, its
  // group, or what stands at the lock's name.
  std::optional<Obstacle> obstacle;
  // The blocks of a completed run, the first block included; empty otherwise.
  std::optional<std::int32_t> blockCount;
  // The records of a completed run: none when every file read held none.
  std::int64_t records = 0;
  // The paths not taken whole, in list order: those that could not be opened or read to
  // their end, and those skipped. A file that failed part way, or changed while it was
  // read, gave its records up to that point. A run too large for the output through one
  // file alone names that file, not read, with sourceTooLarge.
  NotTakenList notTaken;
};

// When the run opens files ahead of their turn, for the system to read them in meanwhile.
enum class ReadAheadMode {
  whenCold,  // once a file's bytes had to come from the disk
  always,
};

struct RunOptions {
  std::filesystem::path output = kOutputName;
  std::int64_t outputLimit = kOutputLimit;  // the output stays below this many bytes
  IoFaults* faults = nullptr;
  // Asked once the output is written, before it replaces an earlier one: an error it
  // gives fails the run (outputFailed with that reason) and nothing is replaced.
  std::function<std::error_code()> mayReplace = {};
  // Called after every kProgressRecords records carried, on the caller's thread, so
  // that a window can keep painting during a long file.
  Progress onProgress = {};
  ReadAheadMode readAhead = ReadAheadMode::whenCold;
  // Once the output is in place, read it back from the disk and compare each block with
  // a digest taken as it was written.
  bool verify = false;
  // Told what each file gave, on the caller's thread: a report of every file needs it.
  FileTaken onFileTaken = {};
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
