// The sort of the first pass's keys, by radix: the keys seen more than once are found
// next to one another afterwards.
#pragma once

#include <cstdint>
#include <span>

namespace vostrel::repeats {

// Sorts keys by their low `bits` bits (at most 24; the higher ones being equal). A range
// larger than scratch, which only keys made to collide fill, is first split in place by
// its top byte, so that the memory stays bounded whatever the keys.
void sortKeys(std::uint32_t* first, std::uint32_t* last, int bits,
              std::span<std::uint32_t> scratch);

}  // namespace vostrel::repeats
