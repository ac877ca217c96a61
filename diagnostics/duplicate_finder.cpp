#include "diagnostics/duplicate_finder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

#include "conversion/ama_file_reader.h"
#include "platform/file.h"
#include "conversion/run_error.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vostrel {
namespace {

std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The high half of the 128-bit product: maps a hash onto 0..n-1 without a division.
std::uint64_t mulHigh(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLo = a & 0xFFFFFFFF, aHi = a >> 32, bLo = b & 0xFFFFFFFF, bHi = b >> 32;
  const std::uint64_t lo = aLo * bLo, mid1 = aHi * bLo, mid2 = aLo * bHi;
  const std::uint64_t carry = ((lo >> 32) + (mid1 & 0xFFFFFFFF) + (mid2 & 0xFFFFFFFF)) >> 32;
  return aHi * bHi + (mid1 >> 32) + (mid2 >> 32) + carry;
}

// The table is read at random: with 2 MiB pages the processor finds its pages without
// walking the page tables for almost every record. Only a hint; the kernel may say no.
void adviseLargePages([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t size) {
#ifdef __linux__
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = (start + size) & ~(kLargePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// Open addressing with linear probing. An entry holds a record's ordinal + 1 in its low
// 40 bits, so that 0 marks a free slot, and 24 bits of its hash above them; the slot
// comes from the hash's other bits.
class RecordTable {
 public:
  static constexpr int kOrdinalBits = 40;
  static constexpr std::int64_t kMaxRecords = (std::int64_t{1} << kOrdinalBits) - 2;

  // Room for this many records, at most 2/3 full; false when the memory cannot be had.
  bool reserve(std::int64_t records) {
    if (records < 0 || records > kMaxRecords) return false;
    capacity_ = static_cast<std::uint64_t>(records + records / 2 + 1);
    if (capacity_ > std::numeric_limits<std::size_t>::max() / sizeof(std::uint64_t)) return false;
    // calloc: the zeros come from the system, untouched pages cost nothing.
    entries_.reset(static_cast<std::uint64_t*>(std::calloc(capacity_, sizeof(std::uint64_t))));
    if (!entries_) return false;
    adviseLargePages(entries_.get(), capacity_ * sizeof(std::uint64_t));
    return true;
  }

  void prefetch(std::uint64_t hash) const {
#if defined(__GNUC__)
    __builtin_prefetch(&entries_[mulHigh(hash, capacity_)]);
#endif
  }

  // The ordinal of an earlier record that sameAs confirms; or nothing, this one added.
  template <typename SameAs>
  std::optional<std::int64_t> findOrAdd(std::uint64_t hash, std::int64_t ordinal, SameAs&& sameAs) {
    const std::uint64_t tag = hash & 0xFFFFFF;
    for (std::uint64_t i = mulHigh(hash, capacity_);; i = i + 1 == capacity_ ? 0 : i + 1) {
      const std::uint64_t entry = entries_[i];
      if (entry == 0) {
        entries_[i] = (tag << kOrdinalBits) | static_cast<std::uint64_t>(ordinal + 1);
        return std::nullopt;
      }
      if (entry >> kOrdinalBits == tag) {
        auto earlier = static_cast<std::int64_t>(entry & kOrdinalMask) - 1;
        if (sameAs(earlier)) return earlier;
      }
    }
  }

 private:
  static constexpr std::uint64_t kOrdinalMask = (std::uint64_t{1} << kOrdinalBits) - 1;
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint64_t[], Free> entries_;
  std::uint64_t capacity_ = 0;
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

// One search over the records of a list of files, given in order with add().
class Search {
 public:
  Search(const PathList& paths, OffsetOf offsetOf, const RepeatFound& onRepeat,
         const RecordHash& hash)
      : paths_(paths),
        hash_(hash),
        rereader_(paths, offsetOf),
        grouper_(onRepeat),
        errors_(paths.size()) {}

  bool reserve(std::int64_t records) {
    if (table_.reserve(records)) {
      report_.error.clear();
      return true;
    }
    report_.error = std::make_error_code(std::errc::not_enough_memory);
    return false;
  }

  void beginFile() { starts_.push_back(report_.records); }

  // The record is looked up some records later, once its slot of the table, fetched
  // meanwhile, is in the cache: the table is far larger than the cache, and waiting for
  // each slot in turn would take most of the search's time.
  void add(CarriedView bytes) {
    if (waiting_ == kAhead) lookUpNext();
    Pending& p = pending_[(next_ + waiting_++) % kAhead];
    p.hash = hash_(bytes);
    p.ordinal = report_.records++;
    p.at = {starts_.size() - 1, p.ordinal - starts_.back()};
    std::copy(bytes.begin(), bytes.end(), p.bytes.begin());
    table_.prefetch(p.hash);
  }

  // The first reason counts for each file.
  void unread(std::size_t file, std::error_code reason) {
    if (!errors_[file]) errors_[file] = reason;
  }
  std::size_t currentFile() const { return starts_.size() - 1; }

  DuplicateReport finish() {
    while (waiting_ > 0) lookUpNext();
    grouper_.flush();
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      if (errors_[i]) report_.unread.push_back({i, paths_[i], errors_[i]});
    }
    return std::move(report_);
  }

 private:
  static constexpr std::size_t kAhead = 16;
  struct Pending {
    std::uint64_t hash = 0;
    std::int64_t ordinal = 0;
    RecordPlace at;
    std::array<std::uint8_t, kCarriedSize> bytes;
  };

  void lookUpNext() {
    const Pending& p = pending_[next_];
    next_ = (next_ + 1) % kAhead;
    --waiting_;
    auto earlier = table_.findOrAdd(p.hash, p.ordinal,
                                    [&](std::int64_t e) { return sameAs(placeOf(e), p.bytes); });
    if (earlier) {
      ++report_.repeated;
      grouper_.repeat(p.at, placeOf(*earlier), p.bytes);
    } else {
      grouper_.flush();
    }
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
  RecordTable table_;
  Rereader rereader_;
  RunGrouper grouper_;
  std::vector<std::int64_t> starts_;  // each file's first ordinal
  std::array<Pending, kAhead> pending_;
  std::size_t next_ = 0;
  std::size_t waiting_ = 0;
  std::vector<std::error_code> errors_;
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

// At most this many records, from the file's length now.
std::int64_t recordBound(const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec || size < kLeadingPartSize) return 0;
  return static_cast<std::int64_t>((size - kLeadingPartSize) / kRecordSize);
}

// The records the file holds now, read as merge reads them.
std::int64_t countRecords(AmaFileReader& reader, const std::filesystem::path& path) {
  std::int64_t records = 0;
  if (!rereadable(path) || !reader.open(path)) return 0;
  while (reader.readRecord()) ++records;
  reader.close();
  return records;
}

void searchAmaFile(AmaFileReader& reader, const std::filesystem::path& path, std::int64_t bound,
                   Search& search) {
  const std::size_t file = search.currentFile();
  if (!rereadable(path)) return search.unread(file, RunError::sourceNotRereadable);
  if (!reader.open(path)) return search.unread(file, reader.error());
  // The table has room for the records the file had when the search began.
  for (std::int64_t left = bound; auto record = reader.readRecord(); --left) {
    if (left == 0) {
      search.unread(file, RunError::sourceChanged);
      break;
    }
    search.add(record->first<kCarriedSize>());
  }
  if (reader.recordsEnd() == RecordsEnd::readError) search.unread(file, reader.error());
  reader.close();
}

void searchSlots(File& file, std::int64_t records, Search& search) {
  std::vector<std::uint8_t> buffer(256 * kBlockSize);
  std::error_code ec;
  while (records > 0) {
    const std::size_t got = file.readUpTo(buffer, ec);
    if (ec) return search.unread(0, ec);
    for (std::size_t at = 0; at + kBlockSize <= got && records > 0; at += kBlockSize) {
      for (int slot = 0; slot < kRecordsPerBlock && records > 0; ++slot, --records) {
        auto from =
            buffer.begin() + static_cast<std::ptrdiff_t>(at + kHeaderSize + slot * kCarriedSize);
        search.add(CarriedView(&*from, kCarriedSize));
      }
    }
    if (got < buffer.size() && records > 0) return search.unread(0, RunError::sourceChanged);
  }
}

std::int64_t slotOffset(std::int64_t record) { return blockSlotOf(record).offset; }

}  // namespace

std::uint64_t hashCarried(CarriedView bytes) {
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

DuplicateReport findRepeatedRecords(const PathList& paths, const RepeatFound& onRepeat,
                                    const DuplicateOptions& options) {
  std::vector<std::int64_t> bounds;
  std::int64_t total = 0;
  for (const auto& path : paths) total += bounds.emplace_back(recordBound(path));
  Search search(paths, amaRecordOffset, onRepeat, options.hash);
  AmaFileReader reader;
  // The lengths may promise far more records than the files hold: a sparse file of
  // terabytes may end at its first record. Then the table is sized by counting them.
  if (!search.reserve(total)) {
    total = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      total += bounds[i] = countRecords(reader, paths[i]);
    }
    if (!search.reserve(total)) return search.finish();
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    search.beginFile();
    searchAmaFile(reader, paths[i], bounds[i], search);
  }
  return search.finish();
}

DuplicateReport findRepeatedSlots(const std::filesystem::path& path, std::int64_t records,
                                  const RepeatFound& onRepeat, const DuplicateOptions& options) {
  const PathList paths{path};
  Search search(paths, slotOffset, onRepeat, options.hash);
  if (!search.reserve(records)) return search.finish();
  search.beginFile();
  std::error_code ec;
  File file;
  if (!rereadable(path)) {
    search.unread(0, RunError::sourceNotRereadable);
  } else if (file = File::openForReading(path, ec); !file.isOpen()) {
    search.unread(0, ec);
  } else {
    searchSlots(file, records, search);
  }
  return search.finish();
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
