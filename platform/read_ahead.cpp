#include "platform/read_ahead.h"

#include <algorithm>
#include <system_error>

namespace vostrel {

bool tooManyOpen(std::error_code ec) {
  return ec == std::errc::too_many_files_open || ec == std::errc::too_many_files_open_in_system;
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wanted_.notify_one();
  if (filler_.joinable()) filler_.join();
}

bool ReadAhead::roomAhead() const {
  return !paused_ && !stopping_ && next_ < paths_.size() && ahead_.size() < window_;
}

bool ReadAhead::openNext(std::unique_lock<std::mutex>& lock) {
  if (!roomAhead()) return false;
  const std::size_t turn = next_++;
  opening_ = true;
  lock.unlock();
  std::error_code ec;
  SourceFile file = SourceFile::openAhead(paths_[turn], ec);
  lock.lock();
  opening_ = false;
  settled_.notify_all();
  // No descriptor left: hold what is open, and try again after the next turn.
  if (tooManyOpen(ec)) {
    window_ = std::max<std::size_t>(ahead_.size(), 1);
    next_ = std::max(turn, turn_ + 1);
    paused_ = true;
  } else if (file.isOpen() && turn > turn_) {
    ahead_.push_back({turn, std::move(file)});
  }
  return true;
}

// Refills once the window is half empty: the turns wake the thread once in many files.
void ReadAhead::keepFilled() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    while (openNext(lock)) {
    }
    wanted_.wait(lock, [this] { return stopping_ || (roomAhead() && ahead_.size() <= window_ / 2); });
  }
}

void ReadAhead::fill(std::size_t turn) {
  if (!started_) return;
  std::unique_lock lock(mutex_);
  if (window_ == 0) return;
  turn_ = std::max(turn_, turn);
  next_ = std::max(next_, turn + 1);
  paused_ = false;
  if (filler_.joinable()) {
    if (ahead_.size() <= window_ / 2) wanted_.notify_one();
    return;
  }
  // The first files ahead are open when this returns; then the thread takes over, or,
  // should the system give none, each turn opens the next.
  while (openNext(lock)) {
  }
  if (!fillerTried_) startFiller();
}

void ReadAhead::startFiller() {
  fillerTried_ = true;
  try {
    filler_ = std::thread([this] { keepFilled(); });
  } catch (const std::system_error&) {
  }
}

void ReadAhead::startAfter(std::size_t turn) {
  if (started_) return;
  started_ = true;
  fill(turn);
}

SourceFile ReadAhead::take(std::size_t turn) {
  std::lock_guard lock(mutex_);
  turn_ = std::max(turn_, turn);
  next_ = std::max(next_, turn + 1);
  while (!ahead_.empty() && ahead_.front().turn < turn) ahead_.pop_front();
  if (ahead_.empty() || ahead_.front().turn != turn) return {};
  SourceFile file = std::move(ahead_.front().file);
  ahead_.pop_front();
  return file;
}

bool ReadAhead::holdsAny() {
  std::lock_guard lock(mutex_);
  return opening_ || !ahead_.empty();
}

void ReadAhead::shrink() {
  std::unique_lock lock(mutex_);
  settled_.wait(lock, [this] { return !opening_; });
  paused_ = true;
  window_ = ahead_.size() / 2;
  if (!ahead_.empty()) next_ = ahead_.front().turn;
  ahead_.clear();
}

}  // namespace vostrel
