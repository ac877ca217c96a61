// Records whose carried bytes equal those of an earlier record: what a transfer given
// twice leaves in the files. Only reported; the merge still takes every record.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <system_error>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/format.h"

namespace vostrel {

using CarriedView = std::span<const std::uint8_t, kCarriedSize>;

// What the records are indexed by, in two passes over the files. Equal hashes are only
// candidates: the finder reads the earlier record back and compares the bytes, so a
// collision never counts.
using RecordHash = std::function<std::uint64_t(CarriedView)>;
std::uint64_t hashCarried(CarriedView bytes);

// The most memory the search takes for each record, beside a few fixed buffers: 4 bytes
// of each record's hash, then about 15 bytes for each key seen more than once (its entry,
// its bit in a bitmap and its share of an index), of which there are at most half as
// many as records. It grows with the records found as they are found, never with the
// files' lengths.
inline constexpr std::size_t kRepeatBytesPerRecord = 8;
inline constexpr std::size_t kRepeatHeadSize = 16;

// A record by its file's place in the list and its number there, from 0.
struct RecordPlace {
  std::size_t file = 0;
  std::int64_t record = 0;
  friend bool operator==(const RecordPlace&, const RecordPlace&) = default;
};

// Records in a row of which each repeats an earlier one: first repeats original, and the
// k-th after it repeats original.record + k * step of the same file.
struct RepeatRun {
  RecordPlace first;
  RecordPlace original;
  std::int64_t length = 1;
  int step = 1;  // 1: the originals stand in a row as well; 0: all repeat the one record
  std::array<std::uint8_t, kRepeatHeadSize> head{};  // the first bytes of the first record

  RecordPlace last() const { return {first.file, first.record + length - 1}; }
  RecordPlace lastOriginal() const {
    return {original.file, original.record + (length - 1) * step};
  }
};

// Called for each run once it has ended, in the order of the runs' first records.
using RepeatFound = std::function<void(const RepeatRun&)>;

struct RepeatReport {
  std::int64_t records = 0;   // records looked at
  std::int64_t repeated = 0;  // of them, those equal to an earlier one
  // Files that could not be read, or read back, in list order, each named as not read
  // (notRead); the search went on without their unread records.
  NotTakenList unread;
  std::error_code error;  // the search could not begin: no memory for the table
};

struct RepeatOptions {
  RecordHash hash = hashCarried;  // called from two threads at once on a large input
  // The records that one thread hashes and sorts alone. Above, a second thread helps:
  // below, its buffer and its partly filled pages would cost a small input more memory
  // per record than the bound allows, for little time.
  std::int64_t aloneUpTo = std::int64_t{2} << 20;
};

// The AMA files in list order, read as merge reads them. A file given twice is read twice.
RepeatReport findRepeatedRecords(const PathList& paths, const RepeatFound& onRepeat,
                                 const RepeatOptions& options = {});
// The first `records` slots of an 800 file, as checkBlockFile counts them; all in file 0.
RepeatReport findRepeatedSlots(const std::filesystem::path& path, std::int64_t records,
                               const RepeatFound& onRepeat, const RepeatOptions& options = {});

// Where a record stands in an 800 file (in an AMA file: amaRecordOffset).
struct BlockSlot {
  std::int64_t block = 0;
  int slot = 0;  // from 0
  std::int64_t offset = 0;
};
BlockSlot blockSlotOf(std::int64_t record);

}  // namespace vostrel
