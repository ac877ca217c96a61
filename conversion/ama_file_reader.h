#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "conversion/buffer.h"
#include "conversion/format.h"
#include "platform/file.h"
#include "platform/source_file.h"

namespace vostrel {

// How the records of a source file came to an end.
enum class RecordsEnd {
  notYet,
  shortLeadingPart,  // the file ended inside its leading part
  endOfFile,         // the file ended at a record boundary
  shortTail,         // the file ended inside a record: tailSize() bytes dropped
  endMark,           // a record began with the end mark
  readError,         // reading failed part way: error() says why
};

// Reads the records of one AMA source file at a time through a buffer of its own,
// which it keeps from one file to the next.
class AmaFileReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

  explicit AmaFileReader(std::size_t bufferSize = kDefaultBufferSize);

  // False when the file cannot be opened; error() says why. A file opened ahead of its
  // turn is taken when path still names it, else the path is opened now.
  bool open(const std::filesystem::path& path, IoFaults* faults = nullptr, SourceFile ahead = {});
  // Right after open, passes the first records of a regular file unread, as though they
  // had been read: the records that follow are read, ended and checked for a change as
  // they would be. False, with error() set, for a stream or when the system cannot seek.
  bool skipRecords(std::uint64_t count);
  // The next record, valid until the next call; nothing once the records have ended.
  std::optional<RecordView> readRecord() {
    auto record = readRecords(1);
    if (record.empty()) return std::nullopt;
    return RecordView(record.data(), kRecordSize);
  }
  // Up to most records that follow one another in the buffer, as one span: the merge
  // copies them in one go. Empty once the records have ended.
  std::span<const std::uint8_t> readRecords(std::size_t most) {
    if (end_ - pos_ < kRecordSize && !refill()) return {};
    const std::uint8_t* first = buffer_.data() + pos_;
    const std::size_t held = std::min(most, (end_ - pos_) / kRecordSize);
    std::size_t count = 0;
    while (count < held && first[count * kRecordSize] != kEndMark) ++count;
    if (count == 0) {
      endAtMark();
      return {};
    }
    pos_ += count * kRecordSize;
    return {first, count * kRecordSize};
  }
  void close();
  // Reads on to the end of the file, or until more than limit bytes are counted: the
  // bytes from where the records ended (the marked record included, after an end
  // mark). Nothing when reading fails.
  std::optional<std::uint64_t> countRemaining(std::uint64_t limit = UINT64_MAX);

  std::optional<FileId> fileId() const { return file_.id(); }
  // Why the file could not be opened or read to its end. Also set, to sourceChanged,
  // when the records ended normally but the file changed while it was read: its size or
  // its last write differed from what they were at open, or its end came elsewhere.
  std::error_code error() const { return error_; }
  bool changed() const { return changed_; }
  // A regular file's size and last write when it was opened; nothing for a stream.
  std::optional<FileStamp> stamp() const {
    if (file_.kind() != FileKind::regular) return std::nullopt;
    return file_.stamp();
  }
  // The same as the open file stands now; nothing for a stream or when it cannot be had.
  std::optional<FileStamp> stampNow() const {
    if (!file_.isOpen() || file_.kind() != FileKind::regular) return std::nullopt;
    return file_.stampNow();
  }
  // Asks the system, on the first read of each file, whether its bytes had to come from
  // the disk; waited() then says so, for the run to begin reading ahead.
  void noticeWaits(bool notice) { noticeWaits_ = notice; }
  bool waited() const { return waited_; }
  RecordsEnd recordsEnd() const { return ended_; }
  std::size_t tailSize() const { return ended_ == RecordsEnd::shortTail ? end_ - pos_ : 0; }

 private:
  bool refill();
  void endAtMark();
  std::size_t readSome(std::span<std::uint8_t> into);
  std::size_t readFromFile(std::span<std::uint8_t> into);
  // Checks, once reading stops, that the file is still as it was at open.
  void checkUnchanged(bool atEnd);

  Buffer buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t toSkip_ = 0;
  RecordsEnd ended_ = RecordsEnd::notYet;
  std::error_code error_;
  SourceFile file_;
  IoFaults* faults_ = nullptr;
  std::uint64_t offset_ = 0;  // the bytes read from the file so far
  int reads_ = 0;             // the reads that gave bytes
  bool changed_ = false;
  bool noticeWaits_ = false;
  bool waited_ = false;
};

}  // namespace vostrel
