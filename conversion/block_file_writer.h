#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

#include "conversion/block_header.h"
#include "conversion/buffer.h"
#include "conversion/format.h"
#include "conversion/read_back.h"
#include "platform/atomic_file.h"

namespace vostrel {

// Lays out the 800 file: headers, records and filler, held back in a buffer and written
// through an atomic file, so that the output is replaced whole by commit() or not at
// all. A writer destroyed before commit() leaves an earlier output as it was.
class BlockFileWriter {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

  explicit BlockFileWriter(std::size_t bufferSize = kDefaultBufferSize);
  BlockFileWriter(const BlockFileWriter&) = delete;
  BlockFileWriter& operator=(const BlockFileWriter&) = delete;

  // False when an existing output may not be replaced, another run is writing it, or
  // the temporary file cannot be made; error() says why and nothing is written.
  bool create(const std::filesystem::path& output, IoFaults* faults = nullptr);

  // The appending operations give false once a write has failed; error() says why.
  bool writeHeader(const BlockHeader& header) { return append(header.bytes().data(), kHeaderSize); }
  bool writeRecord(RecordView record) { return writeRecords(record); }
  // Whole records one after another, as readRecords gives them.
  bool writeRecords(std::span<const std::uint8_t> records) {
    const std::size_t count = records.size() / kRecordSize;
    if (count * kCarriedSize > buffer_.size() - fill_ && !flush()) return false;
    std::uint8_t* into = buffer_.data() + fill_;
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(into + i * kCarriedSize, records.data() + i * kRecordSize, kCarriedSize);
    }
    fill_ += count * kCarriedSize;
    written_ += static_cast<std::int64_t>(count * kCarriedSize);
    return true;
  }
  bool writeFiller(std::size_t count);
  // Takes a digest of each block as it goes to the file, for reading it back.
  void keepDigests(BlockDigests* digests) { digests_ = digests; }
  std::int64_t bytesWritten() const { return written_; }

  // Writes out what is held back and replaces the output with it. False with error()
  // when any of it fails; replaceFailed() then tells whether it was the move that was
  // refused, inPlace() whether the new output stands though a sync after it failed.
  bool commit();
  // Gives up: the output stays as it was.
  void discard();

  std::error_code error() const;
  // Whose file stood in the way, for the errors that name it.
  const std::optional<Obstacle>& obstacle() const { return file_.obstacle(); }
  bool replaceFailed() const { return file_.replaceFailed(); }
  bool inPlace() const { return file_.inPlace(); }
  // Whether id is the file being written or the output it is to replace.
  bool isOutput(const FileId& id) const { return file_.isTarget(id); }
  // Whether id is the lock that the writer holds, never to be read as a source.
  bool isLock(const FileId& id) const { return file_.isLock(id); }
  bool namesLock(const std::filesystem::path& path) const { return file_.namesLock(path); }
  // Whether path names the output's file under another name than the output's own: a
  // hard link, a link to it, or the file that the output, a link, leads to. The run
  // would replace it with the others' records. Only the output's own name is the output.
  bool namesOutputOtherwise(const std::filesystem::path& path) const {
    return file_.namesTargetOtherwise(path);
  }
  // The first such source, looked for where the output has other names at all.
  std::optional<std::size_t> sourceNamingOutputOtherwise(
      std::span<const std::filesystem::path> sources) const;
  // Why a source named so fails the run.
  std::error_code namedOtherwiseReason() const;

 private:
  bool append(const std::uint8_t* bytes, std::size_t size) {
    if (size > buffer_.size() - fill_ && !flush()) return false;
    std::memcpy(buffer_.data() + fill_, bytes, size);
    fill_ += size;
    written_ += static_cast<std::int64_t>(size);
    return true;
  }
  bool flush();

  Buffer buffer_;
  std::size_t fill_ = 0;
  std::int64_t written_ = 0;
  AtomicFile file_;
  BlockDigests* digests_ = nullptr;
};

}  // namespace vostrel
