#include "diagnostics/repeat_search.h"

#include <algorithm>

#include "platform/run_error.h"

namespace vostrel::repeats {

Search::Search(const PathList& paths, OffsetOf offsetOf, const RepeatFound& onRepeat,
               const RepeatOptions& options)
    : paths_(paths),
      hash_(options.hash),
      plainHash_(isPlainHash(options.hash)),
      aloneUpTo_(options.aloneUpTo),
      recordsByFile_(paths.size()),
      rereader_(paths, offsetOf),
      onRepeat_(onRepeat),
      hold_([this](const RepeatRun& run) { held_.push_back(run); }),
      grouper_(hold_),
      errors_(paths.size()),
      stamps_(paths.size()),
      dropped_(paths.size()),
      repeatsIn_(paths.size()) {}

bool Search::allows(std::int64_t records) {
  if (records <= kMaxRecords) return true;
  report_.error = std::make_error_code(std::errc::not_enough_memory);
  return false;
}

bool Search::beginSecondPass() {
  for (std::int64_t records : recordsByFile_) {
    starts_.push_back(report_.records);
    report_.records += records;
  }
  if (!failed() && allows(report_.records) &&
      candidates_.build(keys_, report_.records > aloneUpTo_)) {
    return true;
  }
  report_.error = std::make_error_code(std::errc::not_enough_memory);
  return false;
}

void Search::endFileAgain() {
  lookUpWaiting();
  grouper_.flush();
  // A file whose first runs went out, seen unchanged, keeps them and its count when it
  // changes later: it is named as not read, and the runs held since are left out.
  if (errors_[file_]) {
    dropped_[file_] = !partlyShown_;
    held_.clear();
  }
  showHeld();
  partlyShown_ = false;
}

RepeatReport Search::takeReport() {
  lookUpWaiting();
  grouper_.flush();
  showHeld();
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    if (errors_[i]) report_.unread.push_back({i, paths_[i], NotTakenKind::notRead, errors_[i]});
    // The files left out count for nothing: only the others' repeats are the report.
    if (dropped_[i] && i < starts_.size()) {
      report_.records -= recordsOf(i);
      report_.repeated -= repeatsIn_[i];
    }
  }
  return std::move(report_);
}

bool Search::isPlainHash(const RecordHash& hash) {
  const auto* function = hash.target<std::uint64_t (*)(CarriedView)>();
  return function && *function == &hashCarried;
}

void Search::lookUpWaiting() {
  while (waiting_ > 0) lookUpOldest();
}

// The first record of a key is its original; a later one of the key whose bytes differ
// from every record kept for it is kept beside them.
std::optional<std::int64_t> Search::earlierEqual(std::uint64_t hash, std::int64_t ordinal,
                                                 CarriedView bytes) {
  std::uint32_t* entry = candidates_.find(keyOf(hash));
  if (!entry) return std::nullopt;
  const auto check = static_cast<std::uint32_t>(hash);
  auto keepAsOriginal = [&] {
    entry[1] = check;
    entry[2] = static_cast<std::uint32_t>(ordinal + 1);
    return std::nullopt;
  };
  if (entry[2] == 0) return keepAsOriginal();
  const std::int64_t first = entry[2] - 1;
  // An original in a file left out is none: the next record of its key takes its place.
  const bool firstLeftOut = dropped_[placeOf(first).file];
  if (!firstLeftOut && entry[1] == check && sameAs(placeOf(first), bytes)) return first;
  if (auto other = equalAmongOthers(hash, bytes)) return other;
  if (firstLeftOut) return keepAsOriginal();
  others_.emplace(hash, ordinal);
  return std::nullopt;
}

// Among the records of the same key whose bytes differ from its original.
std::optional<std::int64_t> Search::equalAmongOthers(std::uint64_t hash, CarriedView bytes) {
  auto [from, to] = others_.equal_range(hash);
  for (auto it = from; it != to; ++it) {
    if (!dropped_[placeOf(it->second).file] && sameAs(placeOf(it->second), bytes)) {
      return it->second;
    }
  }
  return std::nullopt;
}

bool Search::sameAs(RecordPlace earlier, CarriedView bytes) {
  std::array<std::uint8_t, kCarriedSize> back;
  std::error_code ec;
  if (!rereader_.read(earlier, back, ec)) {
    unread(earlier.file, ec);
    return false;
  }
  return std::equal(back.begin(), back.end(), bytes.begin());
}

RecordPlace Search::placeOf(std::int64_t ordinal) const {
  auto after = std::upper_bound(starts_.begin(), starts_.end(), ordinal);
  auto file = static_cast<std::size_t>(after - starts_.begin() - 1);
  return {file, ordinal - starts_[file]};
}

// Many runs held: they go out if the file is unchanged since its first pass; else the
// file is named as changed, and its second pass ends.
bool Search::showHeldIfUnchanged() {
  if (stampNow_ && stampNow_() == stamps_[file_]) {
    showHeld();
    partlyShown_ = true;
    return true;
  }
  unread(file_, RunError::sourceChanged);
  return false;
}

void Search::showHeld() {
  if (onRepeat_) {
    for (const RepeatRun& run : held_) onRepeat_(run);
  }
  held_.clear();
}

}  // namespace vostrel::repeats
