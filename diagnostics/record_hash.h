// The hash that the search indexes records by, whole in this header so that each pass's
// loop may inline it; hashCarried is the same function for callers outside the search.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "diagnostics/repeat_finder.h"

namespace vostrel::repeats {

// Eight bytes as a little-endian number, in one load where the machine is little-endian.
inline std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}

// The hash of a record's carried bytes.
inline std::uint64_t hashWords(CarriedView bytes) {
  static_assert(kCarriedSize == 60, "seven words and a half");
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15;
  constexpr std::uint64_t kOther = 0xD6E8FEB86659FD93;
  auto step = [](std::uint64_t h, std::uint64_t word, std::uint64_t odd) {
    return std::rotl((h ^ word) * odd, 29);
  };
  // Two lanes of words, so that the multiplications of one overlap those of the other.
  std::uint64_t a = kCarriedSize, b = ~kCarriedSize;
  for (std::size_t i = 0; i < 48; i += 16) {
    a = step(a, load64(&bytes[i]), kOdd);
    b = step(b, load64(&bytes[i + 8]), kOther);
  }
  a = step(a, load64(&bytes[48]), kOdd);
  b = step(b, load64(&bytes[52]) >> 32, kOther);  // bytes 56 to 59
  // Murmur3's finaliser: every bit of the state reaches every bit of the hash.
  std::uint64_t h = a ^ std::rotl(b, 32);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCD;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53;
  return h ^ (h >> 33);
}

}  // namespace vostrel::repeats
