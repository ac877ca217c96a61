#include "diagnostics/word_store.h"

#include <limits>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vostrel::repeats {

void adviseLargePages([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t size) {
#ifdef __linux__
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = (start + size) & ~(kLargePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

bool Words::resize(std::size_t capacity) {
  if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t) / 2) return false;
  void* grown = remap(std::max<std::size_t>(capacity, 1) * sizeof(std::uint32_t));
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
  if (words_) unmap();
  words_ = nullptr;
  size_ = capacity_ = 0;
}

void* Words::remap(std::size_t bytes) {
#ifdef __linux__
  void* at =
      words_ ? ::mremap(words_, capacity_ * sizeof(std::uint32_t), bytes, MREMAP_MAYMOVE)
             : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
#else
  return std::realloc(words_, bytes);
#endif
}

void Words::unmap() {
#ifdef __linux__
  ::munmap(words_, capacity_ * sizeof(std::uint32_t));
#else
  std::free(words_);
#endif
}

}  // namespace vostrel::repeats
