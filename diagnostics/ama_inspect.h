#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>

#include "conversion/ama_file_reader.h"

namespace vostrel {

// What merge would take from one AMA file, and how its records end.
struct AmaSummary {
  bool opened = false;
  std::error_code error;  // why it could not be opened, or why reading failed part way
  std::int64_t records = 0;
  RecordsEnd end = RecordsEnd::notYet;
  std::int64_t endMarkRecord = -1;  // endMark: the marked record's number
  std::uint64_t afterEndMark = 0;   // endMark: the bytes after the marked record
  std::size_t tail = 0;             // shortTail: the bytes dropped
  // A count that reached its cap: the file went on, and was not read further.
  bool moreRecords = false;
  bool moreAfterEndMark = false;
  // The file changed while it was read (error says so): what was counted may not hold.
  bool changed = false;
};

// How far inspection reads, so that it ends on any input, /dev/zero and endless pipes
// included. By default, more records than 800.fil can hold, and 1 GiB after an end mark.
struct InspectLimits {
  std::int64_t records = (kOutputLimit / kBlockSize) * kRecordsPerBlock;
  std::uint64_t afterEndMark = std::uint64_t{1} << 30;
};

using RecordVisitor = std::function<void(std::int64_t offset, RecordView record)>;

// Reads the file as merge does; onRecord sees each record with its offset in the file.
AmaSummary inspectAmaFile(const std::filesystem::path& path, const RecordVisitor& onRecord = {},
                          const InspectLimits& limits = {});

}  // namespace vostrel
