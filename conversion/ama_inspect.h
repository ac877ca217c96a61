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
};

using RecordVisitor = std::function<void(std::int64_t offset, RecordView record)>;

// Reads the file as merge does; onRecord sees each record with its offset in the file.
AmaSummary inspectAmaFile(const std::filesystem::path& path, const RecordVisitor& onRecord = {});

}  // namespace vostrel
