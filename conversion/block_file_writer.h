#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "conversion/block_header.h"
#include "conversion/file.h"
#include "conversion/format.h"

namespace vostrel {

// Writes the output whole or not at all: everything goes into a temporary file beside
// the output, which close() moves onto it. Until then an earlier output stays as it
// was, and a writer destroyed before close() removes its temporary file.
class BlockFileWriter {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

  explicit BlockFileWriter(std::size_t bufferSize = kDefaultBufferSize);
  BlockFileWriter(const BlockFileWriter&) = delete;
  BlockFileWriter& operator=(const BlockFileWriter&) = delete;
  ~BlockFileWriter();

  // False when an existing output may not be replaced or the temporary file cannot be
  // made; error() says why and nothing is written.
  bool create(const std::filesystem::path& output, IoFaults* faults = nullptr);

  // The appending operations give false once a write has failed; error() says why.
  bool writeHeader(const BlockHeader& header) { return append(header.bytes().data(), kHeaderSize); }
  bool writeRecord(RecordView record) { return append(record.data(), kCarriedSize); }
  bool writeFiller(std::size_t count);
  std::int64_t bytesWritten() const { return written_; }

  // Writes out what is held back, closes, and moves the file onto the output.
  bool close();
  // Gives up: closes and removes the temporary file; the output stays as it was.
  void discard();

  std::error_code error() const { return error_; }
  // Whether id is the file being written or the output it is to replace.
  bool isOutput(const FileId& id) const { return id == tempId_ || id == replacedId_; }
  const std::filesystem::path& tempPath() const { return tempPath_; }

 private:
  bool append(const std::uint8_t* bytes, std::size_t size) {
    if (size > buffer_.size() - fill_ && !flush()) return false;
    std::memcpy(buffer_.data() + fill_, bytes, size);
    fill_ += size;
    written_ += static_cast<std::int64_t>(size);
    return true;
  }
  bool flush();

  std::vector<std::uint8_t> buffer_;
  std::size_t fill_ = 0;
  std::int64_t written_ = 0;
  std::error_code error_;
  File file_;
  std::filesystem::path output_;
  std::filesystem::path tempPath_;
  std::optional<FileId> tempId_;
  std::optional<FileId> replacedId_;
  IoFaults* faults_ = nullptr;
};

// The temporary file's name: hidden on POSIX, and never matching "*.fil".
std::filesystem::path temporaryNameFor(const std::filesystem::path& output, std::uint32_t tag);

}  // namespace vostrel
