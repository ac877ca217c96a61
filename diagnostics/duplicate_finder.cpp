#include "diagnostics/duplicate_finder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "conversion/ama_file_reader.h"
#include "platform/file.h"
#include "platform/run_error.h"
#include "platform/source_file.h"

namespace vostrel {
namespace {

// Eight bytes as a little-endian number, in one load where the machine is little-endian.
std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}

// hashCarried, here so that each pass's loop may inline it.
std::uint64_t hashWords(CarriedView bytes) {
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

// The candidates are read at random: with 2 MiB pages the processor finds its pages
// without walking the page tables for almost every record. Only a hint; the kernel may
// say no.
void adviseLargePages([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t size) {
#ifdef __linux__
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = (start + size) & ~(kLargePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

void prefetch([[maybe_unused]] const void* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at);
#endif
}

// Zeroed memory for an array read at random, asked for large pages before any is used.
template <typename T>
class LargePages {
 public:
  LargePages() = default;
  // Empty when the memory cannot be had.
  explicit LargePages(std::size_t count)
      : bytes_(static_cast<T*>(std::calloc(std::max<std::size_t>(count, 1), sizeof(T)))) {
    if (bytes_) adviseLargePages(bytes_.get(), count * sizeof(T));
  }
  explicit operator bool() const { return bytes_ != nullptr; }
  T& operator[](std::size_t i) { return bytes_.get()[i]; }
  const T& operator[](std::size_t i) const { return bytes_.get()[i]; }

 private:
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<T[], Free> bytes_;
};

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

// Sorts keys by their low `bits` bits (at most 24; the higher ones being equal). A range
// larger than scratch, which only keys made to collide fill, is first split in place by
// its top byte, so that the memory stays bounded whatever the keys.
void sortKeys(std::uint32_t* first, std::uint32_t* last, int bits, std::span<std::uint32_t> scratch) {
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

// Words that grow with the records found, never with the files' lengths: a file of
// holes, as long as it may be, holds no record and costs nothing. On Linux they live in
// pages of their own, grown by remapping, never copied, and given back whole when freed,
// so that many of them leave no holes in the heap; elsewhere realloc serves.
class Words {
 public:
  Words() = default;
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;
  ~Words() { release(); }

  bool push(std::uint32_t word) {
    if (size_ == capacity_ && !resize(capacity_ + capacity_ / 2 + 1024)) return false;
    words_[size_++] = word;
    return true;
  }
  bool resize(std::size_t capacity) {
    if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t) / 2) return false;
    void* grown = remap(std::max<std::size_t>(capacity, 1) * sizeof(std::uint32_t));
    if (!grown) return false;
    words_ = static_cast<std::uint32_t*>(grown);
    capacity_ = std::max<std::size_t>(capacity, 1);
    size_ = std::min(size_, capacity);
    return true;
  }
  void setSize(std::size_t size) { size_ = size; }
  bool append(const Words& more) {
    if (more.size_ == 0) return true;
    if (size_ + more.size_ > capacity_ && !resize(size_ + more.size_)) return false;
    std::copy_n(more.words_, more.size_, words_ + size_);
    size_ += more.size_;
    return true;
  }
  void release() {
    if (words_) unmap();
    words_ = nullptr;
    size_ = capacity_ = 0;
  }
  std::uint32_t* data() { return words_; }
  std::size_t size() const { return size_; }

 private:
  void* remap(std::size_t bytes) {
#ifdef __linux__
    void* at = words_ ? ::mremap(words_, capacity_ * sizeof(std::uint32_t), bytes, MREMAP_MAYMOVE)
                      : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                               -1, 0);
    return at == MAP_FAILED ? nullptr : at;
#else
    return std::realloc(words_, bytes);
#endif
  }
  void unmap() {
#ifdef __linux__
    ::munmap(words_, capacity_ * sizeof(std::uint32_t));
#else
    std::free(words_);
#endif
  }

  std::uint32_t* words_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The first pass's keys in buckets by their top byte, so that each bucket is sorted on
// its own, within the cache, and not the whole at random across memory; a set of them
// for each thread that hashes.
using KeyBuckets = std::array<Words, 256>;
inline constexpr std::size_t kHashers = 2;
using HashersKeys = std::array<KeyBuckets, kHashers>;

// Runs work(0) on this thread and, when helped, work(1) on a second one meanwhile;
// alone when no thread can be had.
template <typename Work>
void runShared(bool helped, Work&& work) {
  std::thread helper;
  try {
    if (helped) helper = std::thread([&] { work(1); });
  } catch (const std::system_error&) {
  }
  work(0);
  if (helper.joinable()) helper.join();
}

// The keys (the hash's high half) that the first pass saw more than once, sorted, each
// with the low half of the hash and the ordinal + 1 of the first record that the second
// pass found with it (0: none yet). Three words an entry, written as the first pass's
// keys are freed, in large pages: they are read at random.
class Candidates {
 public:
  static constexpr std::size_t kWords = 3;

  // Takes the first pass's keys, one per record, freeing each bucket as it goes; false
  // when memory runs out.
  bool build(HashersKeys& keys, bool helped) {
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
  // Sorts each bucket, the keys of all hashers in one, and keeps its repeated keys at its
  // front: the buckets taken in turn by this thread and, when helped, one more.
  static bool sortBuckets(HashersKeys& keys, std::span<std::size_t> kept, bool helped) {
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
  static std::size_t scratchFor(HashersKeys& keys) {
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
  static std::size_t keepRepeated(Words& keys) {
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
  bool index() {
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
    for (std::size_t b = std::size_t{1} << bits; b-- > 0;) starts_[b] = std::min(starts_[b], starts_[b + 1]);
    return true;
  }

  LargePages<std::uint32_t> entries_;
  std::size_t count_ = 0;
  int shift_ = 32;
  LargePages<std::uint32_t> starts_;
  int bitmapShift_ = 32;
  LargePages<std::uint64_t> bitmap_;
};

using OffsetOf = std::int64_t (*)(std::int64_t record);

// Reads earlier records back to compare them, through a window on each of the few files
// asked for last: the records that a repeated run is compared with follow one another.
class Rereader {
 public:
  Rereader(const PathList& paths, OffsetOf offsetOf) : paths_(paths), offsetOf_(offsetOf) {}

  bool read(RecordPlace place, std::span<std::uint8_t, kCarriedSize> into, std::error_code& ec) {
    Window* w = windowFor(place.file, ec);
    if (!w) return false;
    auto offset = static_cast<std::uint64_t>(offsetOf_(place.record));
    if (offset < w->start || offset + kCarriedSize > w->start + w->size) {
      if (!w->handle.seek(offset, ec)) return false;
      w->start = offset;
      w->size = w->handle.readUpTo(w->bytes, ec);
      if (ec) return false;
    }
    if (offset + kCarriedSize > w->start + w->size) {
      ec = RunError::sourceChanged;  // shorter than when it was read
      return false;
    }
    std::copy_n(w->bytes.begin() + static_cast<std::ptrdiff_t>(offset - w->start), kCarriedSize,
                into.begin());
    return true;
  }

 private:
  static constexpr std::size_t kWindowSize = std::size_t{64} << 10;
  static constexpr std::size_t kNoFile = std::numeric_limits<std::size_t>::max();
  struct Window {
    std::size_t file = kNoFile;
    File handle;
    std::uint64_t start = 0;
    std::size_t size = 0;
    std::uint64_t used = 0;
    std::vector<std::uint8_t> bytes;
  };

  Window* windowFor(std::size_t file, std::error_code& ec) {
    auto byUse = [](const Window& a, const Window& b) { return a.used < b.used; };
    auto found = std::find_if(windows_.begin(), windows_.end(),
                              [&](const Window& w) { return w.file == file; });
    Window& w = found != windows_.end()
                    ? *found
                    : *std::min_element(windows_.begin(), windows_.end(), byUse);
    w.used = ++clock_;
    if (w.file == file) return &w;
    w = Window{kNoFile, File::openForReading(paths_[file], ec), 0, 0, clock_, std::move(w.bytes)};
    if (!w.handle.isOpen()) return nullptr;
    w.file = file;
    w.bytes.resize(kWindowSize);
    return &w;
  }

  const PathList& paths_;
  OffsetOf offsetOf_;
  std::array<Window, 4> windows_;
  std::uint64_t clock_ = 0;
};

// Joins repeats that follow one another, whose originals do too (or are all one record).
class RunGrouper {
 public:
  explicit RunGrouper(const RepeatFound& onRepeat) : onRepeat_(onRepeat) {}

  void repeat(RecordPlace at, RecordPlace original, CarriedView bytes) {
    if (run_ && extends(at, original)) {
      if (run_->length == 1) run_->step = static_cast<int>(original.record - run_->original.record);
      ++run_->length;
      return;
    }
    flush();
    run_ = RepeatRun{at, original};
    std::copy_n(bytes.begin(), kRepeatHeadSize, run_->head.begin());
  }

  void flush() {
    if (run_ && onRepeat_) onRepeat_(*run_);
    run_.reset();
  }

 private:
  bool extends(RecordPlace at, RecordPlace original) const {
    if (at != RecordPlace{run_->first.file, run_->first.record + run_->length}) return false;
    if (original.file != run_->original.file) return false;
    const std::int64_t gap = original.record - run_->lastOriginal().record;
    return run_->length == 1 ? gap == 0 || gap == 1 : gap == run_->step;
  }

  const RepeatFound& onRepeat_;
  std::optional<RepeatRun> run_;
};

// One search over the records of a list of files, in two passes over them. The first
// keeps 32 bits of each record's hash; the keys seen more than once are the candidates.
// The second looks each record up among them: the first record of a key is kept as the
// original, and the later ones are compared with it byte for byte, read back from its
// file. Records of the same key that differ are kept aside with their whole hash.
class Search {
 public:
  static constexpr std::int64_t kMaxRecords = std::numeric_limits<std::uint32_t>::max() - 1;

  Search(const PathList& paths, OffsetOf offsetOf, const RepeatFound& onRepeat,
         const DuplicateOptions& options)
      : paths_(paths),
        hash_(options.hash),
        plainHash_(isPlainHash(options.hash)),
        aloneUpTo_(options.aloneUpTo),
        recordsByFile_(paths.size()),
        rereader_(paths, offsetOf),
        onRepeat_(onRepeat),
        hold_([this](const RepeatRun& run) { held_.push_back(run); }),
        grouper_(hold_),
        errors_(paths.size()),
        stamps_(paths.size()),
        dropped_(paths.size()),
        repeatsIn_(paths.size()) {}

  bool allows(std::int64_t records) {
    if (records <= kMaxRecords) return true;
    report_.error = std::make_error_code(std::errc::not_enough_memory);
    return false;
  }

  // The first pass, by up to kHashers threads at once, each taking whole files: it
  // keeps keys by hasher and counts by file, so that no two threads share either.
  bool note(std::size_t hasher, CarriedView bytes) {
    const std::uint32_t key = keyOf(hashOf(bytes));
    if (keys_[hasher][key >> 24].push(key)) return true;
    outOfMemory_ = true;
    return false;
  }
  void counted(std::size_t file, std::int64_t records) { recordsByFile_[file] = records; }
  bool failed() const { return outOfMemory_ || bool(report_.error); }
  std::int64_t aloneUpTo() const { return aloneUpTo_; }

  // The second pass: each file again, as many records as the first pass found in it.
  bool beginSecondPass() {
    for (std::int64_t records : recordsByFile_) {
      starts_.push_back(report_.records);
      report_.records += records;
    }
    if (!failed() && allows(report_.records) &&
        candidates_.build(keys_, report_.records > aloneUpTo_)) {
      return true;
    }
    report_.error = std::make_error_code(std::errc::not_enough_memory);
    return false;
  }
  void beginFileAgain(std::size_t file) {
    file_ = file;
    ordinal_ = starts_[file];
  }
  std::int64_t recordsOf(std::size_t file) const {
    return (file + 1 < starts_.size() ? starts_[file + 1] : report_.records) - starts_[file];
  }
  // A record is looked up some records after it came, in three steps each some records
  // apart: its bit in the bitmap, its bucket, its first entry, each fetched into the
  // cache meanwhile. When the input is large, waiting for each in turn would take most
  // of the search's time.
  void lookUp(CarriedView bytes) {
    if (waiting_ == kAhead) lookUpOldest();
    Pending& p = pending_[(next_ + waiting_++) % kAhead];
    p.hash = hashOf(bytes);
    p.ordinal = ordinal_++;
    p.at = {file_, p.ordinal - starts_[file_]};
    std::memcpy(p.bytes.data(), bytes.data(), kCarriedSize);
    candidates_.prefetchBit(keyOf(p.hash));
    if (waiting_ > kAhead / 2) {
      Pending& half = pending_[(next_ + waiting_ - 1 - kAhead / 2) % kAhead];
      half.candidate = candidates_.mayHold(keyOf(half.hash));
      if (half.candidate) candidates_.prefetchBucket(keyOf(half.hash));
    }
    if (waiting_ > kAhead * 3 / 4) {
      const Pending& late = pending_[(next_ + waiting_ - 1 - kAhead * 3 / 4) % kAhead];
      if (late.candidate) candidates_.prefetchEntries(keyOf(late.hash));
    }
  }

  // The first reason counts for each file.
  void unread(std::size_t file, std::error_code reason) {
    if (!errors_[file]) errors_[file] = reason;
  }
  bool failedSoFar(std::size_t file) const { return bool(errors_[file]); }

  // A file's runs are held until its second pass ends, and shown only if it was read
  // whole and unchanged: a file named as not read takes no part in the report. When
  // many are held, they go out once the file is seen unchanged since its first pass;
  // false, and the file is left out, when it changed.
  void watch(std::function<std::optional<FileStamp>()> stampNow) { stampNow_ = std::move(stampNow); }
  bool keepHolding() {
    if (held_.size() < kHeldRuns) return true;
    if (stampNow_ && stampNow_() == stamps_[file_]) {
      showHeld();
      partlyShown_ = true;
      return true;
    }
    unread(file_, RunError::sourceChanged);
    return false;
  }
  // The end of a file's second pass, or a file left out before it.
  void endFileAgain() {
    while (waiting_ > 0) lookUpOldest();
    grouper_.flush();
    // A file whose first runs went out, seen unchanged, keeps them and its count when it
    // changes later: it is named as not read, and the runs held since are left out.
    if (errors_[file_]) {
      dropped_[file_] = !partlyShown_;
      held_.clear();
    }
    showHeld();
    partlyShown_ = false;
  }
  // A file's stamp in the first pass, which the second must find again.
  std::optional<FileStamp>& stampOf(std::size_t file) { return stamps_[file]; }

  DuplicateReport takeReport() {
    while (waiting_ > 0) lookUpOldest();
    grouper_.flush();
    showHeld();
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      if (errors_[i]) report_.unread.push_back({i, paths_[i], NotTakenKind::notRead, errors_[i]});
      // The files left out count for nothing: only the others' repeats are the report.
      if (dropped_[i] && i < starts_.size()) {
        report_.records -= recordsOf(i);
        report_.repeated -= repeatsIn_[i];
      }
    }
    return std::move(report_);
  }

 private:
  static constexpr std::size_t kAhead = 64;
  // Runs held for the file being searched: about 256 KiB, beside the bound per record.
  static constexpr std::size_t kHeldRuns = 4096;
  void showHeld() {
    if (onRepeat_) {
      for (const RepeatRun& run : held_) onRepeat_(run);
    }
    held_.clear();
  }
  struct Pending {
    std::uint64_t hash = 0;
    std::int64_t ordinal = 0;
    bool candidate = true;  // until the bitmap says otherwise
    RecordPlace at;
    std::array<std::uint8_t, kCarriedSize> bytes;
  };
  static std::uint32_t keyOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  // The usual hash is called directly, so that it is inlined into each pass's loop.
  static bool isPlainHash(const RecordHash& hash) {
    const auto* function = hash.target<std::uint64_t (*)(CarriedView)>();
    return function && *function == &hashCarried;
  }
  std::uint64_t hashOf(CarriedView bytes) const { return plainHash_ ? hashWords(bytes) : hash_(bytes); }

  void lookUpOldest() {
    Pending& p = pending_[next_];
    next_ = (next_ + 1) % kAhead;
    --waiting_;
    const bool candidate = std::exchange(p.candidate, true) && candidates_.mayHold(keyOf(p.hash));
    const auto earlier = candidate ? earlierEqual(p.hash, p.ordinal, p.bytes) : std::nullopt;
    if (!earlier) return grouper_.flush();
    ++report_.repeated;
    ++repeatsIn_[p.at.file];
    grouper_.repeat(p.at, placeOf(*earlier), p.bytes);
  }

  std::optional<std::int64_t> earlierEqual(std::uint64_t hash, std::int64_t ordinal,
                                           CarriedView bytes) {
    std::uint32_t* entry = candidates_.find(keyOf(hash));
    if (!entry) return std::nullopt;
    const auto check = static_cast<std::uint32_t>(hash);
    if (entry[2] == 0) {
      entry[1] = check;
      entry[2] = static_cast<std::uint32_t>(ordinal + 1);
      return std::nullopt;
    }
    const std::int64_t first = entry[2] - 1;
    // An original in a file left out is none: the next record of its key takes its place.
    const bool firstLeftOut = dropped_[placeOf(first).file];
    if (!firstLeftOut && entry[1] == check && sameAs(placeOf(first), bytes)) return first;
    auto [from, to] = others_.equal_range(hash);
    for (auto it = from; it != to; ++it) {
      if (!dropped_[placeOf(it->second).file] && sameAs(placeOf(it->second), bytes)) {
        return it->second;
      }
    }
    if (firstLeftOut) {
      entry[1] = check;
      entry[2] = static_cast<std::uint32_t>(ordinal + 1);
    } else {
      others_.emplace(hash, ordinal);
    }
    return std::nullopt;
  }

  bool sameAs(RecordPlace earlier, CarriedView bytes) {
    std::array<std::uint8_t, kCarriedSize> back;
    std::error_code ec;
    if (!rereader_.read(earlier, back, ec)) {
      unread(earlier.file, ec);
      return false;
    }
    return std::equal(back.begin(), back.end(), bytes.begin());
  }

  RecordPlace placeOf(std::int64_t ordinal) const {
    auto after = std::upper_bound(starts_.begin(), starts_.end(), ordinal);
    auto file = static_cast<std::size_t>(after - starts_.begin() - 1);
    return {file, ordinal - starts_[file]};
  }

  const PathList& paths_;
  const RecordHash& hash_;
  const bool plainHash_;
  const std::int64_t aloneUpTo_;
  HashersKeys keys_;
  std::vector<std::int64_t> recordsByFile_;
  std::atomic<bool> outOfMemory_ = false;
  Candidates candidates_;
  std::unordered_multimap<std::uint64_t, std::int64_t> others_;
  Rereader rereader_;
  const RepeatFound& onRepeat_;
  RepeatFound hold_;  // into held_, for the grouper
  std::vector<RepeatRun> held_;
  std::function<std::optional<FileStamp>()> stampNow_;
  bool partlyShown_ = false;  // runs of the file being searched went out before its end
  RunGrouper grouper_;
  std::vector<std::int64_t> starts_;  // each file's first ordinal
  std::size_t file_ = 0;
  std::int64_t ordinal_ = 0;
  std::array<Pending, kAhead> pending_;
  std::size_t next_ = 0;
  std::size_t waiting_ = 0;
  std::vector<std::error_code> errors_;
  std::vector<std::optional<FileStamp>> stamps_;
  std::vector<bool> dropped_;  // named as not read before or during their second pass
  std::vector<std::int64_t> repeatsIn_;
  DuplicateReport report_;
};

// False for a pipe, a device and the like, whose records cannot be read a second time.
// A path that does not exist or names a folder passes: opening it tells why it fails.
bool rereadable(const std::filesystem::path& path) {
  using std::filesystem::file_type;
  std::error_code ec;
  auto type = std::filesystem::status(path, ec).type();
  return type == file_type::regular || type == file_type::not_found ||
         type == file_type::directory || type == file_type::none;
}

// The first pass finds a file's stamp, the second must find the same one; a file is
// read no further than its length at open, so that one that grows is read as it was.
bool stampAgrees(Search& search, std::size_t file, std::optional<FileStamp> now, bool again) {
  auto& stamp = search.stampOf(file);
  if (!again) {
    stamp = now;
    return true;
  }
  if (stamp == now) return true;
  search.unread(file, RunError::sourceChanged);
  return false;
}

std::int64_t recordsIn(std::optional<FileStamp> stamp) {
  if (!stamp || stamp->size < kLeadingPartSize) return stamp ? 0 : std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>((stamp->size - kLeadingPartSize) / kRecordSize);
}

// One pass over one AMA file: visit takes each record, at most `most` of them, and
// says false to stop.
template <typename Visit>
void passAmaFile(AmaFileReader& reader, const std::filesystem::path& path, std::size_t file,
                 std::int64_t most, bool again, Search& search, Visit&& visit) {
  if (!rereadable(path)) return search.unread(file, RunError::sourceNotRereadable);
  if (!reader.open(path)) return search.unread(file, reader.error());
  if (!stampAgrees(search, file, reader.stamp(), again)) return reader.close();
  most = std::min(most, recordsIn(reader.stamp()));
  std::int64_t count = 0;
  for (; auto record = reader.readRecord(); ++count) {
    if (count == most) {
      search.unread(file, RunError::sourceChanged);
      break;
    }
    if (!visit(record->first<kCarriedSize>())) break;
  }
  if (reader.recordsEnd() == RecordsEnd::readError || reader.changed()) {
    search.unread(file, reader.error());
  }
  if (again && count < most) search.unread(file, RunError::sourceChanged);
  reader.close();
}

// A quarter of merge's buffer: the search holds few other buffers, and on small inputs
// these count for much of its memory.
constexpr std::size_t kReaderBuffer = AmaFileReader::kDefaultBufferSize / 4;

// The first pass over the files not yet taken, one at a time, until `hashed` (this
// hasher's records) reaches `upTo`.
void hashFiles(const PathList& paths, Search& search, std::size_t hasher, AmaFileReader& reader,
               std::atomic<std::size_t>& next, std::int64_t& hashed,
               std::int64_t upTo = std::numeric_limits<std::int64_t>::max()) {
  while (!search.failed() && hashed < upTo) {
    const std::size_t i = next++;
    if (i >= paths.size()) return;
    std::int64_t count = 0;
    passAmaFile(reader, paths[i], i, std::numeric_limits<std::int64_t>::max(), false, search,
                [&](CarriedView bytes) {
                  return ++count + hashed <= Search::kMaxRecords && search.note(hasher, bytes);
                });
    search.counted(i, count);
    hashed += count;
  }
}

// The first pass, alone until the input proves large, then with a second thread.
void hashAmaFiles(const PathList& paths, Search& search, AmaFileReader& reader) {
  std::atomic<std::size_t> next = 0;
  std::int64_t hashed = 0;
  hashFiles(paths, search, 0, reader, next, hashed, search.aloneUpTo());
  runShared(next < paths.size(), [&](std::size_t hasher) {
    if (hasher == 0) return hashFiles(paths, search, 0, reader, next, hashed);
    AmaFileReader own(kReaderBuffer);
    std::int64_t helped = 0;
    hashFiles(paths, search, 1, own, next, helped);
  });
}

void searchAmaFiles(const PathList& paths, Search& search) {
  AmaFileReader reader(kReaderBuffer);
  hashAmaFiles(paths, search, reader);
  if (!search.beginSecondPass()) return;
  search.watch([&] { return reader.stampNow(); });
  for (std::size_t i = 0; i < paths.size(); ++i) {
    search.beginFileAgain(i);
    if (search.recordsOf(i) > 0 && !search.failedSoFar(i)) {
      passAmaFile(reader, paths[i], i, search.recordsOf(i), true, search, [&](CarriedView bytes) {
        search.lookUp(bytes);
        return search.keepHolding();
      });
    }
    search.endFileAgain();
  }
  search.watch({});
}

// One pass over the first `records` slots of an 800 file; visit says false to stop.
template <typename Visit>
void passSlots(const std::filesystem::path& path, std::int64_t records, bool again,
               Search& search, Visit&& visit) {
  std::error_code ec;
  SourceFile file = SourceFile::open(path, ec);
  if (!file.isOpen()) return search.unread(0, ec);
  if (!stampAgrees(search, 0, file.stamp(), again)) return;
  search.watch([&] { return file.stampNow(); });
  std::vector<std::uint8_t> buffer(256 * kBlockSize);
  while (records > 0) {
    std::size_t got = 0;
    for (std::size_t more = 1; got < buffer.size() && more > 0 && !ec; got += more) {
      more = file.read(std::span(buffer).subspan(got), ec);
    }
    if (ec) return search.unread(0, ec);
    for (std::size_t at = 0; at + kBlockSize <= got && records > 0; at += kBlockSize) {
      for (int slot = 0; slot < kRecordsPerBlock && records > 0; ++slot, --records) {
        auto from =
            buffer.begin() + static_cast<std::ptrdiff_t>(at + kHeaderSize + slot * kCarriedSize);
        if (!visit(CarriedView(&*from, kCarriedSize))) return;
      }
    }
    if (got < buffer.size() && records > 0) return search.unread(0, RunError::sourceChanged);
  }
}

std::int64_t slotOffset(std::int64_t record) { return blockSlotOf(record).offset; }

// The second pass over an 800 file's slots, once the candidates are made.
DuplicateReport passSlotsAgain(const std::filesystem::path& path, Search& search) {
  search.beginFileAgain(0);
  if (!search.failedSoFar(0)) {
    passSlots(path, search.recordsOf(0), true, search, [&](CarriedView bytes) {
      search.lookUp(bytes);
      return search.keepHolding();
    });
  }
  search.watch({});
  search.endFileAgain();
  return search.takeReport();
}

// The second pass over an 800 file's slots, once the first has counted them.
DuplicateReport searchSlotsAgain(const std::filesystem::path& path, Search& search) {
  if (!search.beginSecondPass()) return search.takeReport();
  return passSlotsAgain(path, search);
}

}  // namespace

std::uint64_t hashCarried(CarriedView bytes) { return hashWords(bytes); }

DuplicateReport findRepeatedRecords(const PathList& paths, const RepeatFound& onRepeat,
                                    const DuplicateOptions& options) {
  Search search(paths, amaRecordOffset, onRepeat, options);
  searchAmaFiles(paths, search);
  return search.takeReport();
}

DuplicateReport findRepeatedSlots(const std::filesystem::path& path, std::int64_t records,
                                  const RepeatFound& onRepeat, const DuplicateOptions& options) {
  const PathList paths{path};
  Search search(paths, slotOffset, onRepeat, options);
  if (!search.allows(records)) return search.takeReport();
  if (!rereadable(path)) {
    search.unread(0, RunError::sourceNotRereadable);
    return search.takeReport();
  }
  std::int64_t count = 0;
  passSlots(path, records, false, search,
            [&](CarriedView bytes) { return ++count, search.note(0, bytes); });
  search.counted(0, count);
  return searchSlotsAgain(path, search);
}

struct WrittenRepeats::State {
  State(std::filesystem::path output, DuplicateOptions options)
      : paths{std::move(output)},
        options(std::move(options)),
        search(paths, slotOffset, onRepeat, this->options) {}
  const PathList paths;
  const DuplicateOptions options;
  RepeatFound onRepeat;  // set by finish, before the search calls it
  Search search;
  std::int64_t count = 0;
  bool full = false;   // out of memory, or more records than the search can count
  bool ready = false;  // the candidates made
};

WrittenRepeats::WrittenRepeats(std::filesystem::path output, DuplicateOptions options)
    : state_(std::make_unique<State>(std::move(output), std::move(options))) {}

WrittenRepeats::~WrittenRepeats() = default;

void WrittenRepeats::note(std::int64_t offset, std::span<const std::uint8_t> bytes,
                          std::int64_t records) {
  State& s = *state_;
  constexpr auto kBlock = static_cast<std::int64_t>(kBlockSize);
  const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
  for (std::int64_t at = offset; !s.full && at < end;) {
    const std::int64_t inBlock = at % kBlock;
    if (inBlock < static_cast<std::int64_t>(kHeaderSize)) {
      at += static_cast<std::int64_t>(kHeaderSize) - inBlock;
      continue;
    }
    const std::int64_t slot = (inBlock - static_cast<std::int64_t>(kHeaderSize)) / kCarriedSize;
    const std::int64_t ordinal = at / kBlock * kRecordsPerBlock + slot;
    // Filler after the last record, or a record cut short: no more records here.
    if (ordinal >= records || at + static_cast<std::int64_t>(kCarriedSize) > end) return;
    s.full = ++s.count > Search::kMaxRecords ||
             !s.search.note(0, CarriedView(bytes.data() + (at - offset), kCarriedSize));
    at += static_cast<std::int64_t>(kCarriedSize);
  }
}

void WrittenRepeats::noted() {
  State& s = *state_;
  if (!s.search.allows(s.count)) return;
  s.search.counted(0, s.count);
  s.ready = s.search.beginSecondPass();
}

DuplicateReport WrittenRepeats::finish(const RepeatFound& onRepeat) {
  State& s = *state_;
  s.onRepeat = onRepeat;
  if (!s.ready) return s.search.takeReport();
  // The output's stamp as the run left it: the pass that confirms must find it unchanged.
  passSlots(s.paths[0], 0, false, s.search, [](CarriedView) { return true; });
  return passSlotsAgain(s.paths[0], s.search);
}

std::int64_t amaRecordOffset(std::int64_t record) {
  return static_cast<std::int64_t>(kLeadingPartSize) +
         static_cast<std::int64_t>(kRecordSize) * record;
}

BlockSlot blockSlotOf(std::int64_t record) {
  const std::int64_t block = record / kRecordsPerBlock;
  const int slot = static_cast<int>(record % kRecordsPerBlock);
  return {block, slot,
          block * static_cast<std::int64_t>(kBlockSize) + static_cast<std::int64_t>(kHeaderSize) +
              slot * static_cast<std::int64_t>(kCarriedSize)};
}

}  // namespace vostrel
