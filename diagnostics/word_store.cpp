#include "diagnostics/word_store.h"

#include <limits>

#include "platform/memory.h"

namespace vostrel::repeats {

bool Words::resize(std::size_t capacity) {
  if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t) / 2) return false;
  void* grown = resizeOwnPages(words_, capacity_ * sizeof(std::uint32_t),
                               std::max<std::size_t>(capacity, 1) * sizeof(std::uint32_t));
  if (!grown) return false;
  words_ = static_cast<std::uint32_t*>(grown);
  capacity_ = std::max<std::size_t>(capacity, 1);
  size_ = std::min(size_, capacity);
  return true;
}

bool Words::append(const Words& more) {
  if (more.size_ == 0) return true;
  if (size_ + more.size_ > capacity_ && !resize(size_ + more.size_)) return false;
  std::copy_n(more.words_, more.size_, words_ + size_);
  size_ += more.size_;
  return true;
}

void Words::release() {
  if (words_) freeOwnPages(words_, capacity_ * sizeof(std::uint32_t));
  words_ = nullptr;
  size_ = capacity_ = 0;
}

}  // namespace vostrel::repeats
