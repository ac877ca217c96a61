#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "conversion/block_header.h"
#include "conversion/buffer.h"
#include "platform/file.h"
#include "conversion/format.h"
#include "platform/pending_files.h"

namespace vostrel {

// Writes the output whole or not at all: everything goes into a temporary file beside
// the output, which close() moves onto it. Until then an earlier output stays as it
// was, and a writer destroyed before close() removes its temporary file.
//
// A symbolic link at the output's name is followed: the file it leads to is judged and
// replaced, and the link stays. The writer holds a lock on the output from create() to
// the end, so that a second run for it fails at once. The new file gets the permissions
// and, where the process may, the owner of the one it replaces. A hard-linked output is
// replaced, not written through: its other names keep the old contents.
class BlockFileWriter {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

  explicit BlockFileWriter(std::size_t bufferSize = kDefaultBufferSize);
  BlockFileWriter(const BlockFileWriter&) = delete;
  BlockFileWriter& operator=(const BlockFileWriter&) = delete;
  ~BlockFileWriter();

  // False when an existing output may not be replaced, another run is writing it, or
  // the temporary file cannot be made; error() says why and nothing is written.
  bool create(const std::filesystem::path& output, IoFaults* faults = nullptr);

  // The appending operations give false once a write has failed; error() says why.
  bool writeHeader(const BlockHeader& header) { return append(header.bytes().data(), kHeaderSize); }
  bool writeRecord(RecordView record) { return append(record.data(), kCarriedSize); }
  bool writeFiller(std::size_t count);
  std::int64_t bytesWritten() const { return written_; }

  // Writes out what is held back, syncs it to the disk, closes, and moves the file onto
  // the output. False with error() when any of it fails; replaceFailed() then tells
  // whether it was the move that was refused.
  bool close();
  // Gives up: closes and removes the temporary file; the output stays as it was.
  void discard();

  std::error_code error() const { return error_; }
  bool replaceFailed() const { return replaceFailed_; }
  // Whether id is the file being written or the output it is to replace.
  bool isOutput(const FileId& id) const {
    return id == tempId_ || (replaced_ && id == replaced_->id);
  }

 private:
  bool append(const std::uint8_t* bytes, std::size_t size) {
    if (size > buffer_.size() - fill_ && !flush()) return false;
    std::memcpy(buffer_.data() + fill_, bytes, size);
    fill_ += size;
    written_ += static_cast<std::int64_t>(size);
    return true;
  }
  bool flush();
  bool judgeOutput();
  bool lock();
  bool makeTemporary();
  bool replace();
  void unlock();

  Buffer buffer_;
  std::size_t fill_ = 0;
  std::int64_t written_ = 0;
  std::error_code error_;
  bool replaceFailed_ = false;
  File file_;
  std::filesystem::path target_;  // the output, its links followed
  std::filesystem::path tempPath_;
  std::optional<FileId> tempId_;
  std::optional<FileInfo> replaced_;
  File lock_;
  std::filesystem::path lockPath_;
  PendingFile pendingTemp_;
  PendingFile pendingLock_;
  IoFaults* faults_ = nullptr;
};

// The temporary file's name: hidden on POSIX, and never matching "*.fil".
std::filesystem::path temporaryNameFor(const std::filesystem::path& output, std::uint32_t tag);
// Whether name is one that temporaryNameFor gives for this output.
bool isTemporaryNameFor(const std::filesystem::path& output, const std::filesystem::path& name);
// The lock file beside the output, present only while a run holds it.
std::filesystem::path lockNameFor(const std::filesystem::path& output);
// The file that path leads to through any symbolic links; path itself when it is none
// or does not exist.
std::filesystem::path followLinks(std::filesystem::path path, std::error_code& ec);

}  // namespace vostrel
