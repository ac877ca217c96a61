// The search for repeats that follows a run: records that repeat earlier ones, as a
// taking-off given twice leaves them, found in the new 800.fil and placed in the run's
// list of files. The run still takes every record; this only tells.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "conversion/block_file_writer.h"
#include "conversion/conversion_run.h"
#include "diagnostics/repeat_finder.h"

namespace vostrel {

// How many of a run's records repeat earlier ones, and the first range, placed in the
// run's list as findRepeatedRecords over the files taken would begin it.
struct RunRepeats {
  std::int64_t repeated = 0;
  std::int64_t records = 0;
  RepeatRun first;
};

// Attached to a run's options before it (it takes watcher and onFileTaken), asked after
// it. Each record is hashed from the bytes the run writes: on the run's thread while the
// output is small, then on a thread of the search's own while the run goes on, where the
// keys are also sorted while the run puts 800.fil in place. After the run, 800.fil is read
// once to confirm each repeat against its bytes.
class RunRepeatSearch : public OutputWatcher {
 public:
  RunRepeatSearch(RunOptions& options, std::size_t files, RepeatOptions search = {});
  RunRepeatSearch(const RunRepeatSearch&) = delete;  // the options hold its address
  RunRepeatSearch& operator=(const RunRepeatSearch&) = delete;
  ~RunRepeatSearch() override;

  // After a completed run: its repeats, or nothing when none repeat or the search could
  // not be made whole (no memory, 800.fil changed or gone meanwhile).
  std::optional<RunRepeats> finish();

  void show(std::int64_t offset, std::span<const std::uint8_t> bytes,
            std::int64_t records) override;
  void wait() override;
  void ended() override;

 private:
  struct Shown {
    std::int64_t offset = 0;
    std::span<const std::uint8_t> bytes;
    std::int64_t records = 0;
  };
  void work();
  // Until ended() the thread waits for bytes; then it sorts the keys and stops.
  bool takeNext(std::unique_lock<std::mutex>& lock);

  const std::int64_t aloneUpTo_;  // records hashed on the run's thread
  bool triedThread_ = false;
  WrittenRepeats search_;
  std::vector<std::int64_t> taken_;  // what each file of the list gave the output
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Shown> shown_;  // bytes the thread has yet to read
  bool ended_ = false;
  bool sorted_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: started once the rest is made
};

// A run found by slot in a merge's output, placed in the sources as findRepeatedRecords
// over them would begin it: records counts what each file of the list gave the output,
// in list order. Cut where its records or its originals reach the end of a file, since a
// run of the sources stays within one file.
RepeatRun inSources(const RepeatRun& run, std::span<const std::int64_t> records);

}  // namespace vostrel
