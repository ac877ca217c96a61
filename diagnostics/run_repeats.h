// The search for repeats that follows a run: records that repeat earlier ones, as a
// taking-off given twice leaves them, found in the new 800.fil and placed in the run's
// list of files. The run still takes every record; this only tells.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "conversion/conversion_run.h"
#include "diagnostics/repeat_finder.h"
#include "platform/file.h"

namespace vostrel {

// How many of a run's records repeat earlier ones, and the first range, placed in the
// run's list as findRepeatedRecords over the files taken would begin it.
struct RunRepeats {
  std::int64_t repeated = 0;
  std::int64_t records = 0;
  RepeatRun first;
};

// Attached to a run's options before it (it takes onFileTaken), told of the run right
// after it, and asked later, on a thread of the caller's choice. The run itself does
// nothing more for it: the search reads the new 800.fil once it is in place, its records
// by slot as `duplicates` reads an 800 file, and only the 800.fil that the run wrote.
class RunRepeatSearch {
 public:
  RunRepeatSearch(RunOptions& options, std::size_t files, RepeatOptions search = {});
  RunRepeatSearch(const RunRepeatSearch&) = delete;  // the options hold its address
  RunRepeatSearch& operator=(const RunRepeatSearch&) = delete;

  // On the run's thread as soon as it returns: the 800.fil that a completed run put in
  // place, known by its identity and stamp.
  void ran(const RunResult& result);
  // Its repeats, or nothing when none repeat or the search could not be made whole: the
  // run did not complete, no memory, or 800.fil is no longer the file the run wrote,
  // replaced, changed or gone since.
  std::optional<RunRepeats> findRepeats() const;

 private:
  bool stillWritten() const;

  const std::filesystem::path output_;
  const RepeatOptions search_;
  std::vector<std::int64_t> taken_;  // what each file of the list gave the output
  std::int64_t records_ = 0;
  std::optional<FileInfo> written_;
};

}  // namespace vostrel
