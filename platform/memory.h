// Memory asked of the system directly, for the large arrays of the search for repeats:
// pages that grow without being copied, and a hint for arrays read at random.
#pragma once

#include <cstddef>

namespace vostrel {

// Asks that memory read at random be backed by 2 MiB pages, so that the processor finds
// its pages without walking the page tables for almost every access. Only a hint: the
// system may say no, and where it has no such hint nothing is asked.
void adviseLargePages(void* memory, std::size_t size);

// A block of pages of its own, grown or shrunk to bytes (memory null: a new one). On
// Linux it is remapped, never copied, and given back whole when freed, so that many such
// blocks leave no holes in the heap; elsewhere realloc serves. Null when the memory
// cannot be had; the old block then stays as it was.
void* resizeOwnPages(void* memory, std::size_t oldBytes, std::size_t bytes);
void freeOwnPages(void* memory, std::size_t bytes);

}  // namespace vostrel
