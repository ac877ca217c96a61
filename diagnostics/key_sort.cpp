#include "diagnostics/key_sort.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace vostrel::repeats {
namespace {

// Sorts keys by their low `bits` bits (the higher ones being equal), in two passes of
// half as many bits each through scratch of as many keys, so that they end where they
// began: no comparisons to mispredict, and two sequential reads of the keys.
void sortLowBits(std::uint32_t* keys, std::uint32_t* scratch, std::size_t n, int bits) {
  const int low = bits / 2;
  const std::uint32_t mask = (std::uint32_t{1} << low) - 1;
  std::array<std::uint32_t, 2 << 12> counts;
  std::uint32_t* lowCount = counts.data();
  std::uint32_t* highCount = counts.data() + (mask + 1);
  std::fill_n(counts.begin(), 2 * (mask + 1), 0);
  for (std::size_t i = 0; i < n; ++i) {
    ++lowCount[keys[i] & mask];
    ++highCount[(keys[i] >> low) & mask];
  }
  for (std::uint32_t d = 0, lowSum = 0, highSum = 0; d <= mask; ++d) {
    lowSum += std::exchange(lowCount[d], lowSum);
    highSum += std::exchange(highCount[d], highSum);
  }
  for (std::size_t i = 0; i < n; ++i) scratch[lowCount[keys[i] & mask]++] = keys[i];
  for (std::size_t i = 0; i < n; ++i) keys[highCount[(scratch[i] >> low) & mask]++] = scratch[i];
}

}  // namespace

void sortKeys(std::uint32_t* first, std::uint32_t* last, int bits,
              std::span<std::uint32_t> scratch) {
  const auto size = static_cast<std::size_t>(last - first);
  if (bits <= 0) return;
  if (size < 64) return std::sort(first, last);
  if (size <= scratch.size()) return sortLowBits(first, scratch.data(), size, bits);
  const int shift = bits - 8;
  auto digit = [shift](std::uint32_t v) { return (v >> shift) & 0xFF; };
  std::array<std::size_t, 257> end{};
  for (auto* p = first; p != last; ++p) ++end[digit(*p) + 1];
  for (int b = 0; b < 256; ++b) end[b + 1] += end[b];
  std::array<std::size_t, 256> next;
  std::copy_n(end.begin(), 256, next.begin());
  for (std::uint32_t b = 0; b < 256; ++b) {
    while (next[b] < end[b + 1]) {
      std::uint32_t v = first[next[b]];
      for (std::uint32_t d = digit(v); d != b; d = digit(v)) std::swap(v, first[next[d]++]);
      first[next[b]++] = v;
    }
  }
  for (int b = 0; b < 256; ++b) sortKeys(first + end[b], first + end[b + 1], shift, scratch);
}

}  // namespace vostrel::repeats
