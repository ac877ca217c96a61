#include "diagnostics/run_repeats.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <system_error>
#include <utility>

#include "platform/source_file.h"

namespace vostrel {

RunRepeatSearch::RunRepeatSearch(RunOptions& options, std::size_t files, RepeatOptions search)
    : output_(options.output), search_(std::move(search)), taken_(files) {
  options.onFileTaken = [this](std::size_t i, const SourceTaken& t) { taken_[i] = t.records; };
}

// Taken before anything else can have replaced it: no other run may write 800.fil until
// this one let go of its lock, and none can have written a whole one since.
void RunRepeatSearch::ran(const RunResult& result) {
  written_.reset();
  if (!result.blockCount) return;
  std::error_code ec;
  written_ = fileInfo(output_, ec);
  const auto size = static_cast<std::uint64_t>(*result.blockCount) * kBlockSize;
  if (written_ && (written_->kind != FileKind::regular || written_->size != size)) {
    written_.reset();
  }
  records_ = result.records;
}

bool RunRepeatSearch::stillWritten() const {
  std::error_code ec;
  const auto now = fileInfo(output_, ec);
  return written_ && now && now->id == written_->id && stampOf(*now) == stampOf(*written_);
}

// Looked at before the search and again after it, whose own two passes find the same
// stamp: the repeats told are those of the file the run wrote, as it wrote it.
namespace {

// A run found by slot in a merge's output, placed in the sources as findRepeatedRecords
// over them would begin it: records counts what each file of the list gave the output,
// in list order. Cut where its records or its originals reach the end of a file, since a
// run of the sources stays within one file.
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

}  // namespace

std::optional<RunRepeats> RunRepeatSearch::findRepeats() const {
  if (!stillWritten()) return std::nullopt;
  std::optional<RepeatRun> first;
  auto report = findRepeatedSlots(
      output_, records_,
      [&](const RepeatRun& run) {
        if (!first) first = run;
      },
      search_);
  if (!first || report.error || !report.unread.empty() || !stillWritten()) return std::nullopt;
  return RunRepeats{report.repeated, report.records, inSources(*first, taken_)};
}

}  // namespace vostrel
