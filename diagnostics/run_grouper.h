// The repeats joined into runs, as the report gives them.
#pragma once

#include <algorithm>
#include <optional>

#include "diagnostics/repeat_finder.h"

namespace vostrel::repeats {

// Joins repeats that follow one another, whose originals do too (or are all one record).
class RunGrouper {
 public:
  explicit RunGrouper(const RepeatFound& onRepeat) : onRepeat_(onRepeat) {}

  void repeat(RecordPlace at, RecordPlace original, CarriedView bytes) {
    if (run_ && extends(at, original)) {
      if (run_->length == 1) run_->step = static_cast<int>(original.record - run_->original.record);
      ++run_->length;
      return;
    }
    flush();
    run_ = RepeatRun{at, original};
    std::copy_n(bytes.begin(), kRepeatHeadSize, run_->head.begin());
  }

  void flush() {
    if (run_ && onRepeat_) onRepeat_(*run_);
    run_.reset();
  }

 private:
  bool extends(RecordPlace at, RecordPlace original) const {
    if (at != RecordPlace{run_->first.file, run_->first.record + run_->length}) return false;
    if (original.file != run_->original.file) return false;
    const std::int64_t gap = original.record - run_->lastOriginal().record;
    return run_->length == 1 ? gap == 0 || gap == 1 : gap == run_->step;
  }

  const RepeatFound& onRepeat_;
  std::optional<RepeatRun> run_;
};

}  // namespace vostrel::repeats
