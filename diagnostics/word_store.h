// The memory of the search: arrays read at random, asked for large pages, and the words
// that grow with the records found.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/memory.h"

namespace vostrel::repeats {

inline void prefetch([[maybe_unused]] const void* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at);
#endif
}

// Zeroed memory for an array read at random, as the candidates are, asked for large
// pages before any is used.
template <typename T>
class LargePages {
 public:
  LargePages() = default;
  // Empty when the memory cannot be had.
  explicit LargePages(std::size_t count)
      : bytes_(static_cast<T*>(std::calloc(std::max<std::size_t>(count, 1), sizeof(T)))) {
    if (bytes_) adviseLargePages(bytes_.get(), count * sizeof(T));
  }
  explicit operator bool() const { return bytes_ != nullptr; }
  T& operator[](std::size_t i) { return bytes_.get()[i]; }
  const T& operator[](std::size_t i) const { return bytes_.get()[i]; }

 private:
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<T[], Free> bytes_;
};

// Words that grow with the records found, never with the files' lengths: a file of
// holes, as long as it may be, holds no record and costs nothing. They live in pages of
// their own (resizeOwnPages), so that many of them leave no holes in the heap.
class Words {
 public:
  Words() = default;
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;
  ~Words() { release(); }

  bool push(std::uint32_t word) {
    if (size_ == capacity_ && !resize(capacity_ + capacity_ / 2 + 1024)) return false;
    words_[size_++] = word;
    return true;
  }
  bool resize(std::size_t capacity);
  bool append(const Words& more);
  void release();
  std::uint32_t* data() { return words_; }
  std::size_t size() const { return size_; }

 private:
  std::uint32_t* words_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace vostrel::repeats
