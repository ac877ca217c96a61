// One search for repeated records over a list of files, which the finder runs in two
// passes over them (repeat_finder.cpp): what each pass keeps and what it found.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diagnostics/candidates.h"
#include "diagnostics/record_hash.h"
#include "diagnostics/repeat_finder.h"
#include "diagnostics/rereader.h"
#include "diagnostics/run_grouper.h"
#include "platform/source_file.h"

namespace vostrel::repeats {

// One search over the records of a list of files, in two passes over them. The first
// keeps 32 bits of each record's hash; the keys seen more than once are the candidates.
// The second looks each record up among them: the first record of a key is kept as the
// original, and the later ones are compared with it byte for byte, read back from its
// file. Records of the same key that differ are kept aside with their whole hash.
class Search {
 public:
  static constexpr std::int64_t kMaxRecords = std::numeric_limits<std::uint32_t>::max() - 1;

  Search(const PathList& paths, OffsetOf offsetOf, const RepeatFound& onRepeat,
         const RepeatOptions& options);

  bool allows(std::int64_t records);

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
  bool beginSecondPass();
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
  void watch(std::function<std::optional<FileStamp>()> stampNow) {
    stampNow_ = std::move(stampNow);
  }
  bool keepHolding() { return held_.size() < kHeldRuns || showHeldIfUnchanged(); }
  // The end of a file's second pass, or a file left out before it.
  void endFileAgain();
  // A file's stamp in the first pass, which the second must find again.
  std::optional<FileStamp>& stampOf(std::size_t file) { return stamps_[file]; }

  RepeatReport takeReport();

 private:
  static constexpr std::size_t kAhead = 64;
  // Runs held for the file being searched: about 256 KiB, beside the bound per record.
  static constexpr std::size_t kHeldRuns = 4096;
  struct Pending {
    std::uint64_t hash = 0;
    std::int64_t ordinal = 0;
    bool candidate = true;  // until the bitmap says otherwise
    RecordPlace at;
    std::array<std::uint8_t, kCarriedSize> bytes;
  };
  static std::uint32_t keyOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  // The usual hash is called directly, so that it is inlined into each pass's loop.
  static bool isPlainHash(const RecordHash& hash);
  std::uint64_t hashOf(CarriedView bytes) const {
    return plainHash_ ? hashWords(bytes) : hash_(bytes);
  }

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
  void lookUpWaiting();

  std::optional<std::int64_t> earlierEqual(std::uint64_t hash, std::int64_t ordinal,
                                           CarriedView bytes);
  std::optional<std::int64_t> equalAmongOthers(std::uint64_t hash, CarriedView bytes);
  bool sameAs(RecordPlace earlier, CarriedView bytes);
  RecordPlace placeOf(std::int64_t ordinal) const;
  bool showHeldIfUnchanged();
  void showHeld();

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
  RepeatReport report_;
};

}  // namespace vostrel::repeats
