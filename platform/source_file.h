// A source file, opened to be read once from front to back, and what tells whether it
// changed while it was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "platform/file.h"

namespace vostrel {

// What a write to a file changes: its size, or the time of its last write.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own ticks
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Whether the path's last name is one that reaches a device from any folder, whatever
// its extension (CON, AUX.fil, COM1); Windows only, false elsewhere.
bool namesDevice(const std::filesystem::path& path);

// A file's stamp as its information tells it.
inline FileStamp stampOf(const FileInfo& info) { return {info.size, info.modified}; }

// An open source: a handle, closed by its destructor, and the stamp it was opened with.
class SourceFile {
 public:
  SourceFile() = default;

  // An existing file for reading, read front to back; a folder is refused.
  static SourceFile open(const std::filesystem::path& path, std::error_code& ec);
  // The same, ahead of its turn: only a regular file is kept, and the system is asked to
  // read it in meanwhile. Never waits for a pipe or a device. Nothing where the system
  // cannot do this; ec says why when the open itself failed.
  static SourceFile openAhead(const std::filesystem::path& path, std::error_code& ec);
  // How many files may be held open ahead under this process's limit of descriptors,
  // leaving room for the run's own.
  static std::size_t aheadLimit();

  bool isOpen() const { return file_.isOpen(); }
  FileKind kind() const { return kind_; }
  // On Windows a serial port, a console or the null device, which the names AUX.fil,
  // COM1 or CON reach from any folder: a read from one may wait for ever. POSIX reads
  // devices as it reads pipes, and says false.
  bool isDevice() const { return device_; }
  std::optional<FileId> id() const { return file_.id(); }
  // Taken at open, or when the file was taken back at its turn.
  FileStamp stamp() const { return stamp_; }
  // The stamp as it is now; nothing when it cannot be had.
  std::optional<FileStamp> stampNow() const;
  // For a file opened ahead, at its turn: true when path still names this file, which
  // is then stamped afresh. False when the file went or another took its name.
  bool takeBack(const std::filesystem::path& path);

  // The bytes read, 0 at the end of the file; on failure 0 with ec set.
  std::size_t read(std::span<std::uint8_t> into, std::error_code& ec);
  // The same, and waited says whether the bytes had to come from the disk, not from the
  // system's cache. Where a file system cannot tell (overlayfs, a container's root), it
  // says true: reading ahead costs nothing there when the files were in the cache, and
  // saves much when they were not. Windows, where nothing is read ahead, says false.
  std::size_t readNoticingWait(std::span<std::uint8_t> into, std::error_code& ec, bool& waited);
  // Moves to offset from the start, for a regular file read from the middle on.
  bool seek(std::uint64_t offset, std::error_code& ec) { return file_.seek(offset, ec); }
  void close() {
    std::error_code ignored;
    if (file_.isOpen()) file_.close(ignored);
  }

 private:
  SourceFile(File file, const FileInfo& info)
      : file_(std::move(file)), kind_(info.kind), stamp_(stampOf(info)) {}

  File file_;
  FileKind kind_ = FileKind::other;
  bool device_ = false;
  FileStamp stamp_;
};

}  // namespace vostrel
