// The search for repeats that follows a run: records that repeat earlier ones, as a
// taking-off given twice leaves them, found in the new 800.fil and placed in the run's
// list of files. The run still takes every record; this only tells.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "conversion/conversion_run.h"
#include "diagnostics/duplicate_finder.h"

namespace vostrel {

// How many of a run's records repeat earlier ones, and the first range, placed in the
// run's list as findRepeatedRecords over the files taken would begin it.
struct RunRepeats {
  std::int64_t repeated = 0;
  std::int64_t records = 0;
  RepeatRun first;
};

// Attached to a run's options before it (it takes onRecords and onFileTaken), asked
// after it. Each record is hashed as the run writes it; after the run, 800.fil is read
// once to confirm each repeat against its bytes.
class RunRepeatSearch {
 public:
  RunRepeatSearch(RunOptions& options, std::size_t files, DuplicateOptions search = {});
  RunRepeatSearch(const RunRepeatSearch&) = delete;  // the options' calls hold its address
  RunRepeatSearch& operator=(const RunRepeatSearch&) = delete;

  // After a completed run: its repeats, or nothing when none repeat or the search could
  // not be made whole (no memory, 800.fil changed or gone meanwhile).
  std::optional<RunRepeats> finish();

 private:
  WrittenRepeats search_;
  std::vector<std::int64_t> taken_;  // what each file of the list gave the output
};

// A run found by slot in a merge's output, placed in the sources as findRepeatedRecords
// over them would begin it: records counts what each file of the list gave the output,
// in list order. Cut where its records or its originals reach the end of a file, since a
// run of the sources stays within one file.
RepeatRun inSources(const RepeatRun& run, std::span<const std::int64_t> records);

}  // namespace vostrel
