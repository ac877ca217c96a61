#include "diagnostics/candidates.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <numeric>
#include <tuple>

#include "diagnostics/key_sort.h"
#include "diagnostics/run_shared.h"

namespace vostrel::repeats {

bool Candidates::build(HashersKeys& keys, bool helped) {
  std::array<std::size_t, std::tuple_size_v<KeyBuckets>> kept{};
  if (!sortBuckets(keys, kept, helped)) return false;
  count_ = std::accumulate(kept.begin(), kept.end(), std::size_t{0});
  entries_ = LargePages<std::uint32_t>(count_ * kWords);
  if (!entries_) return false;
  for (std::size_t b = 0, i = 0; b < kept.size(); ++b) {
    Words& bucket = keys[0][b];
    for (std::size_t k = 0; k < kept[b]; ++k, ++i) entries_[kWords * i] = bucket.data()[k];
    bucket.release();
  }
  return index();
}

// Sorts each bucket, the keys of all hashers in one, and keeps its repeated keys at its
// front: the buckets taken in turn by this thread and, when helped, one more.
bool Candidates::sortBuckets(HashersKeys& keys, std::span<std::size_t> kept, bool helped) {
  const std::size_t scratchSize = scratchFor(keys);
  std::atomic<std::size_t> next = 0;
  std::atomic<bool> failed = false;
  runShared(helped, [&](std::size_t) {
    Words scratch;
    if (!scratch.resize(scratchSize)) failed = true;
    for (std::size_t b = 0; !failed && (b = next++) < kept.size();) {
      Words& bucket = keys[0][b];
      for (std::size_t h = 1; h < kHashers && !failed; ++h) {
        if (!bucket.append(keys[h][b])) failed = true;
        keys[h][b].release();
      }
      sortKeys(bucket.data(), bucket.data() + bucket.size(), 24, {scratch.data(), scratchSize});
      kept[b] = keepRepeated(bucket);
    }
  });
  return !failed;
}

// As many keys as the largest bucket, which hashes spread evenly keep near 1/256 of
// them all; but never more than a small share of them.
std::size_t Candidates::scratchFor(HashersKeys& keys) {
  std::size_t largest = 0, all = 0;
  for (std::size_t b = 0; b < keys[0].size(); ++b) {
    std::size_t size = 0;
    for (KeyBuckets& buckets : keys) size += buckets[b].size();
    largest = std::max(largest, size);
    all += size;
  }
  return std::min(largest, all / 32 + 4096);
}

// Each key seen twice or more, once, at the front; the count of them.
std::size_t Candidates::keepRepeated(Words& keys) {
  std::uint32_t* k = keys.data();
  std::size_t kept = 0;
  for (std::size_t i = 0, j = 0; i < keys.size(); i = j) {
    while (j < keys.size() && k[j] == k[i]) ++j;
    if (j - i > 1) k[kept++] = k[i];
  }
  return kept;
}

// Where the keys of each leading bit pattern begin, about four keys a bucket; and a
// bit for each pattern of about sixteen times as many, set where a key has it.
bool Candidates::index() {
  const int bits = std::clamp(static_cast<int>(std::bit_width(count_)) - 3, 0, 30);
  shift_ = 32 - bits;
  const int bitmapBits = std::clamp(bits + 7, 6, 32);
  bitmapShift_ = 32 - bitmapBits;
  bitmap_ = LargePages<std::uint64_t>((std::size_t{1} << bitmapBits) / 64);
  starts_ = LargePages<std::uint32_t>((std::size_t{1} << bits) + 1);
  if (!bitmap_ || !starts_) return false;
  for (std::size_t i = 0; i < count_; ++i) {
    const std::uint64_t bit = std::uint64_t{entries_[kWords * i]} >> bitmapShift_;
    bitmap_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  std::fill_n(&starts_[0], (std::size_t{1} << bits) + 1, static_cast<std::uint32_t>(count_));
  for (std::size_t i = count_; i-- > 0;) {
    starts_[std::uint64_t{entries_[kWords * i]} >> shift_] = static_cast<std::uint32_t>(i);
  }
  for (std::size_t b = std::size_t{1} << bits; b-- > 0;) {
    starts_[b] = std::min(starts_[b], starts_[b + 1]);
  }
  return true;
}

}  // namespace vostrel::repeats
