#include "diagnostics/run_repeats.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace vostrel {

RunRepeatSearch::RunRepeatSearch(RunOptions& options, std::size_t files, DuplicateOptions search)
    : search_(options.output, std::move(search)), taken_(files) {
  options.onRecords = [this](std::span<const std::uint8_t> records) { search_.note(records); };
  options.onFileTaken = [this](std::size_t i, const SourceTaken& t) { taken_[i] = t.records; };
}

std::optional<RunRepeats> RunRepeatSearch::finish() {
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
