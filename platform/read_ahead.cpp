#include "platform/read_ahead.h"

#include <algorithm>

namespace vostrel {

bool tooManyOpen(std::error_code ec) {
  return ec == std::errc::too_many_files_open || ec == std::errc::too_many_files_open_in_system;
}

void ReadAhead::fill(std::size_t turn) {
  if (!started_) return;
  next_ = std::max(next_, turn + 1);
  while (next_ < paths_.size() && ahead_.size() < window_) {
    std::error_code ec;
    SourceFile file = SourceFile::openAhead(paths_[next_], ec);
    // No descriptor left: hold what is open, and try again at a later turn.
    if (tooManyOpen(ec)) {
      window_ = std::max<std::size_t>(ahead_.size(), 1);
      return;
    }
    if (file.isOpen()) ahead_.push_back({next_, std::move(file)});
    ++next_;
  }
}

void ReadAhead::startAfter(std::size_t turn) {
  if (started_) return;
  started_ = true;
  fill(turn);
}

SourceFile ReadAhead::take(std::size_t turn) {
  while (!ahead_.empty() && ahead_.front().turn < turn) ahead_.pop_front();
  if (ahead_.empty() || ahead_.front().turn != turn) return {};
  SourceFile file = std::move(ahead_.front().file);
  ahead_.pop_front();
  return file;
}

bool ReadAhead::holdsAny() const { return !ahead_.empty(); }

void ReadAhead::shrink() {
  window_ = ahead_.size() / 2;
  if (!ahead_.empty()) next_ = ahead_.front().turn;
  ahead_.clear();
}

}  // namespace vostrel
