/*
 * Leaves the blocks to the C heap, where realloc of null allocates a new one.
 */
#include <cstdlib>

#include "platform/memory.h"

namespace vostrel {

void adviseLargePages(void*, std::size_t) {}

void* resizeOwnPages(void* memory, std::size_t, std::size_t bytes) {
  return std::realloc(memory, bytes);
}

void freeOwnPages(void* memory, std::size_t) { std::free(memory); }

}  // namespace vostrel
