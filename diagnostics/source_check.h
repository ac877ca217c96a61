// Whether an 800 file holds exactly what merge would write from a list of AMA files:
// each block's number, each record's 60 bytes in order, and the filler after the last.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "conversion/ama_file_reader.h"
#include "conversion/block_header.h"
#include "conversion/conversion_run.h"
#include "diagnostics/repeat_finder.h"

namespace vostrel {

enum class SourceDefectKind {
  wrongHeader,   // the block's header is not that of its number
  wrongRecord,   // the slot holds other bytes than the record expected there
  notFiller,     // after the last record expected, the slot is not all filler
  endedEarly,    // the 800 file ends before the blocks expected do: count records missing
  extraBlocks,   // whole blocks after the last one expected: count of them
  partialBlock,  // the file's length is not a multiple of the block size
};

// What stands in a slot that holds the wrong record, where that is cheap to know.
enum class FoundAs {
  other,
  filler,    // all 0xC6
  previous,  // the record expected in the slot before: foundRecord
  next,      // the record expected in the slot after: foundRecord
};

struct SourceDefect {
  SourceDefectKind kind = SourceDefectKind::wrongRecord;
  std::int64_t block = 0;
  int slot = 0;             // wrongRecord, notFiller: from 0
  std::int64_t offset = 0;  // in the 800 file
  // wrongRecord: the record expected; endedEarly: the first one missing, when count > 0.
  RecordPlace expected;
  FoundAs foundAs = FoundAs::other;
  RecordPlace foundRecord;                            // foundAs previous or next
  std::array<std::uint8_t, kRepeatHeadSize> found{};  // the slot's first bytes
  BlockHeader::Bytes expectedHeader{};                // wrongHeader
  BlockHeader::Bytes foundHeader{};                   // wrongHeader
  std::int64_t count = 0;                             // endedEarly, extraBlocks
  friend bool operator==(const SourceDefect&, const SourceDefect&) = default;
};

struct SourceCheck {
  std::error_code error;  // the 800 file could not be opened or read to its end
  // The sources that could not be opened or read whole, and those skipped as the 800 file
  // itself (never read, as merge skips its output), in list order.
  NotTakenList notTaken;
  std::vector<SourceTaken> sources;  // one for each path of the list
  std::int64_t blocks = 0;           // expected: what merge would write
  std::int64_t records = 0;
  std::vector<SourceDefect> defects;  // the first ones, up to the cap
  std::int64_t defectCount = 0;
  bool matches() const { return !error && unreadCount(notTaken) == 0 && defectCount == 0; }
  friend bool operator==(const SourceCheck&, const SourceCheck&) = default;
};

// How the check may share its work between threads, each of which reads and compares a
// run of the 800 file's blocks and the sources' records that fill them.
struct CheckThreads {
  unsigned most = 0;  // 0: as many as the machine has cores, up to 4; 1: the calling one only
  std::uint64_t leastBytes = std::uint64_t{8} << 20;  // fewer in the sources: one thread
};

// Reads the sources with the merge's own reader, and the 800 file beside them, once each,
// in fixed buffers. After the first difference the slots are still compared one for one
// with the records expected: a record missing makes every later slot differ, and each of
// them is named as holding the next record expected. Shared between threads, the check
// finds exactly what it finds on one: where the sources' sizes foretold wrongly where a
// share begins (an end mark, a short file, one unreadable or changed), it is made again
// on one thread.
SourceCheck checkAgainstSources(const std::filesystem::path& file, const PathList& sources,
                                std::size_t maxDefects = 20, CheckThreads threads = {});

}  // namespace vostrel
