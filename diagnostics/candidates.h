// The candidates of the second pass: the keys that the first saw more than once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "diagnostics/word_store.h"

namespace vostrel::repeats {

// The first pass's keys in buckets by their top byte, so that each bucket is sorted on
// its own, within the cache, and not the whole at random across memory; a set of them
// for each thread that hashes.
using KeyBuckets = std::array<Words, 256>;
inline constexpr std::size_t kHashers = 2;
using HashersKeys = std::array<KeyBuckets, kHashers>;

// The keys (the hash's high half) that the first pass saw more than once, sorted, each
// with the low half of the hash and the ordinal + 1 of the first record that the second
// pass found with it (0: none yet). Three words an entry, written as the first pass's
// keys are freed, in large pages: they are read at random.
class Candidates {
 public:
  static constexpr std::size_t kWords = 3;

  // Takes the first pass's keys, one per record, freeing each bucket as it goes; false
  // when memory runs out.
  bool build(HashersKeys& keys, bool helped);

  // False for most keys seen once, from a bitmap small enough for the cache; true for
  // every candidate.
  bool mayHold(std::uint32_t key) const {
    const std::uint64_t bit = std::uint64_t{key} >> bitmapShift_;
    return (bitmap_[bit / 64] >> (bit % 64) & 1) != 0;
  }

  void prefetchBit(std::uint32_t key) const {
    prefetch(&bitmap_[(std::uint64_t{key} >> bitmapShift_) / 64]);
  }
  // The two steps of a look-up ahead of it, some records apart: the bucket's start, then
  // its first entry, each fetched into the cache while other records are looked up.
  void prefetchBucket(std::uint32_t key) const { prefetch(&starts_[std::uint64_t{key} >> shift_]); }
  void prefetchEntries(std::uint32_t key) const {
    prefetch(&entries_[kWords * starts_[std::uint64_t{key} >> shift_]]);
  }

  // The entry of key, or nothing when the key was seen once.
  std::uint32_t* find(std::uint32_t key) {
    const std::uint64_t bucket = std::uint64_t{key} >> shift_;
    for (std::uint32_t i = starts_[bucket]; i < starts_[bucket + 1]; ++i) {
      if (entries_[kWords * i] == key) return &entries_[kWords * i];
    }
    return nullptr;
  }

 private:
  static bool sortBuckets(HashersKeys& keys, std::span<std::size_t> kept, bool helped);
  static std::size_t scratchFor(HashersKeys& keys);
  static std::size_t keepRepeated(Words& keys);
  bool index();

  LargePages<std::uint32_t> entries_;
  std::size_t count_ = 0;
  int shift_ = 32;
  LargePages<std::uint32_t> starts_;
  int bitmapShift_ = 32;
  LargePages<std::uint64_t> bitmap_;
};

}  // namespace vostrel::repeats
