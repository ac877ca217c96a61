// Raw byte-stream files: no line-end translation, no end-of-file character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

namespace vostrel {

enum class IoOp { open, read, write, close, replace };

// Test seam for fault injection: asked before each file operation, and an error it
// returns is what that operation fails with. Production code passes none.
class IoFaults {
 public:
  virtual ~IoFaults() = default;
  virtual std::error_code inject(IoOp op) = 0;
  // Asked before each write that inject lets through: how many of its bytes the write
  // takes, fewer making it come back short as on a nearly full disk.
  virtual std::size_t writable(std::size_t size) { return size; }
};

// What makes two paths the same file, however they are spelled.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// A move-only handle to an open file, closed by its destructor.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // An existing file or pipe; a folder is refused.
  static File openForReading(const std::filesystem::path& path, std::error_code& ec,
                             IoFaults* faults = nullptr);
  // A new file; fails when the name exists already.
  static File createNew(const std::filesystem::path& path, std::error_code& ec,
                        IoFaults* faults = nullptr);

  bool isOpen() const { return fd_ >= 0; }
  // The bytes read, 0 at the end of the file; on failure 0 with ec set.
  std::size_t read(std::span<std::uint8_t> into, std::error_code& ec);
  bool writeAll(std::span<const std::uint8_t> bytes, std::error_code& ec);
  // Moves to offset from the start, for reading back; fails on a pipe.
  bool seek(std::uint64_t offset, std::error_code& ec);
  bool close(std::error_code& ec);
  std::optional<FileId> id() const;

 private:
  File(int fd, IoFaults* faults) : fd_(fd), faults_(faults) {}
  std::error_code inject(IoOp op) const;

  int fd_ = -1;
  IoFaults* faults_ = nullptr;
};

// Succeeds when path does not exist, or names a regular file that we may write.
bool checkReplaceable(const std::filesystem::path& path, std::error_code& ec);
// The identity of an existing file, without opening it for long.
std::optional<FileId> fileId(const std::filesystem::path& path);

}  // namespace vostrel
