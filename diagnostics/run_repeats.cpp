#include "diagnostics/run_repeats.h"

#include <algorithm>
#include <numeric>
#include <system_error>
#include <utility>

namespace vostrel {

RunRepeatSearch::RunRepeatSearch(RunOptions& options, std::size_t files, RepeatOptions search)
    : aloneUpTo_(search.aloneUpTo), search_(options.output, std::move(search)), taken_(files) {
  options.watcher = this;
  options.onFileTaken = [this](std::size_t i, const SourceTaken& t) { taken_[i] = t.records; };
}

RunRepeatSearch::~RunRepeatSearch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// A small output is hashed on the run's own thread, in a few milliseconds: each hand-over
// to a thread would wait for it to be scheduled, which on a busy machine costs a small run
// more than the hashing. Once the output proves large, a thread of the search's own takes
// over, when one can be had.
void RunRepeatSearch::show(std::int64_t offset, std::span<const std::uint8_t> bytes,
                           std::int64_t records) {
  if (!thread_.joinable() && records > aloneUpTo_ && !triedThread_) {
    triedThread_ = true;
    try {
      thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
    }
  }
  if (!thread_.joinable()) return search_.note(offset, bytes, records);
  {
    std::lock_guard lock(mutex_);
    shown_ = Shown{offset, bytes, records};
  }
  changed_.notify_all();
}

void RunRepeatSearch::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !shown_; });
}

void RunRepeatSearch::ended() {
  if (!thread_.joinable()) {
    search_.noted();
    sorted_ = true;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

void RunRepeatSearch::work() {
  std::unique_lock lock(mutex_);
  while (takeNext(lock)) {
  }
}

bool RunRepeatSearch::takeNext(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return shown_ || ended_ || stop_; });
  if (shown_) {
    const Shown next = *shown_;
    lock.unlock();
    search_.note(next.offset, next.bytes, next.records);
    lock.lock();
    shown_.reset();
    changed_.notify_all();
    return true;
  }
  if (stop_) return false;
  lock.unlock();
  search_.noted();
  lock.lock();
  sorted_ = true;
  changed_.notify_all();
  return false;
}

std::optional<RunRepeats> RunRepeatSearch::finish() {
  {
    std::unique_lock lock(mutex_);
    if (!ended_ && !sorted_) return std::nullopt;  // the run never put 800.fil in place
    changed_.wait(lock, [this] { return sorted_; });
  }
  std::optional<RepeatRun> first;
  auto report = search_.finish([&](const RepeatRun& run) {
    if (!first) first = run;
  });
  if (!first || report.error || !report.unread.empty()) return std::nullopt;
  return RunRepeats{report.repeated, report.records, inSources(*first, taken_)};
}

RepeatRun inSources(const RepeatRun& run, std::span<const std::int64_t> records) {
  std::vector<std::int64_t> starts(records.size());
  std::exclusive_scan(records.begin(), records.end(), starts.begin(), std::int64_t{0});
  // The last file that begins at or before the ordinal: a file that gave nothing begins
  // where the next one does.
  auto place = [&](std::int64_t ordinal) -> std::pair<RecordPlace, std::int64_t> {
    auto after = std::upper_bound(starts.begin(), starts.end(), ordinal);
    auto file = static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - starts.begin() - 1, 0));
    return {{file, ordinal - starts[file]}, starts[file] + records[file] - ordinal};
  };
  auto [first, firstLeft] = place(run.first.record);
  auto [original, originalLeft] = place(run.original.record);
  RepeatRun placed = run;
  placed.first = first;
  placed.original = original;
  placed.length = std::max<std::int64_t>(1, std::min(run.length, firstLeft));
  if (run.step == 1)
    placed.length = std::max<std::int64_t>(1, std::min(placed.length, originalLeft));
  if (placed.length == 1) placed.step = 1;
  return placed;
}

}  // namespace vostrel
