#include "platform/read_ahead.h"

#include <algorithm>
#include <system_error>

namespace vostrel {

// Asked on every open: no error is answered before the categories are compared.
bool tooManyOpen(std::error_code ec) {
  return ec &&
         (ec == std::errc::too_many_files_open || ec == std::errc::too_many_files_open_in_system);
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
  return !paused_ && !stopping_ && next_ < paths_.size() && held_ < window_;
}

void ReadAhead::popFront() {
  front().file.close();
  first_ = (first_ + 1) % ring_.size();
  --held_;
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
    window_ = std::max<std::size_t>(held_, 1);
    next_ = std::max(turn, turn_ + 1);
    paused_ = true;
  } else if (file.isOpen() && turn > turn_) {
    ring_[(first_ + held_++) % ring_.size()] = {turn, std::move(file)};
  }
  return true;
}

// Refills once the window is half empty: the turns wake the thread once in many files.
void ReadAhead::keepFilled() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    while (openNext(lock)) {
    }
    wanted_.wait(lock, [this] { return stopping_ || (roomAhead() && held_ <= window_ / 2); });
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
    if (held_ <= window_ / 2) wanted_.notify_one();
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

// Two in a row: a page or two that a warm cache let go is no sign that the files after
// them are cold.
void ReadAhead::noticeWait(std::size_t turn, bool waited) {
  constexpr int kWaitsToStart = 2;
  waitsInARow_ = waited ? waitsInARow_ + 1 : 0;
  if (waitsInARow_ >= kWaitsToStart) startAfter(turn);
}

SourceFile ReadAhead::take(std::size_t turn) {
  std::lock_guard lock(mutex_);
  turn_ = std::max(turn_, turn);
  next_ = std::max(next_, turn + 1);
  while (held_ > 0 && front().turn < turn) popFront();
  if (held_ == 0 || front().turn != turn) return {};
  SourceFile file = std::move(front().file);
  popFront();
  return file;
}

bool ReadAhead::holdsAny() {
  std::lock_guard lock(mutex_);
  return opening_ || held_ > 0;
}

void ReadAhead::shrink() {
  std::unique_lock lock(mutex_);
  settled_.wait(lock, [this] { return !opening_; });
  paused_ = true;
  window_ = held_ / 2;
  if (held_ > 0) next_ = front().turn;
  while (held_ > 0) popFront();
}

}  // namespace vostrel
