/*
 * Backs the large arrays with private anonymous mappings, which mremap may move to a new address
 * when they grow.
 */
#include <sys/mman.h>

#include <cstdint>

#include "platform/memory.h"

namespace vostrel {

void adviseLargePages(void* memory, std::size_t size) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  // The start rounds up and the end down, so only whole large pages inside the block are advised:
  // 3 MiB from address 1 MiB gives 2 to 4 MiB, and 1 MiB from there gives nothing.
  const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = (start + size) & ~(kLargePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void* resizeOwnPages(void* memory, std::size_t oldBytes, std::size_t bytes) {
  void* at =
      memory ? ::mremap(memory, oldBytes, bytes, MREMAP_MAYMOVE)
             : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // MAP_FAILED is not a null pointer, so it is turned into one here.
  return at == MAP_FAILED ? nullptr : at;
}

void freeOwnPages(void* memory, std::size_t bytes) { ::munmap(memory, bytes); }

}  // namespace vostrel
