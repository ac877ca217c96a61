// Raw byte-stream files: no line-end translation, no end-of-file character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

namespace vostrel {

enum class IoOp { open, read, write, close, replace, sync, syncFolder, lock };

// Test seam for fault injection: asked before each file operation, and an error it
// returns is what that operation fails with. Production code passes none.
class IoFaults {
 public:
  virtual ~IoFaults() = default;
  virtual std::error_code inject(IoOp op) = 0;
  // Asked before each write that inject lets through: how many of its bytes the write
  // takes, fewer making it come back short as on a nearly full disk.
  virtual std::size_t writable(std::size_t size) { return size; }
  // Sees each piece of the output as it is read back from the disk after the run, and
  // may change it, as a disk that gives back other bytes than it was given would.
  virtual void readBack(std::span<std::uint8_t> bytes) { (void)bytes; }
};

// What makes two paths the same file, however they are spelled.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

enum class FileKind { regular, directory, other };

// What one stat call tells about a file.
struct FileInfo {
  FileId id;
  FileKind kind = FileKind::other;
  std::uint32_t mode = 0;  // POSIX permission bits; on Windows 0444 for read-only, else 0666
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  // When the file or its metadata last changed, in the system's own units: a file put
  // in place of a removed one may get its number again, never this too.
  std::int64_t changed = 0;
  std::uint64_t links = 1;  // its names: more than one for a hard-linked file
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // its last write, in the system's own units
  bool anyWriteBit() const { return (mode & 0222) != 0; }
};

// A move-only handle to an open file, closed by its destructor.
class File {
 public:
  File() = default;
  File(File&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)),
        faults_(std::exchange(other.faults_, nullptr)),
        id_(std::exchange(other.id_, std::nullopt)) {}
  File& operator=(File&& other) noexcept;
  // Takes over an open descriptor (a C runtime one on Windows).
  explicit File(int fd, IoFaults* faults = nullptr) : fd_(fd), faults_(faults) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // An existing file or pipe; a folder is refused.
  static File openForReading(const std::filesystem::path& path, std::error_code& ec,
                             IoFaults* faults = nullptr);
  // An existing file, to be read from the disk rather than from the system's cache of
  // it. POSIX: its cached pages are dropped as it is opened, which takes those that a
  // sync has written (a page still dirty, or mapped by another program, stays, and a
  // file system kept only in memory, as tmpfs, has no disk to read from). Windows: read
  // unbuffered, which needs reads whose size, offset and buffer are multiples of the
  // sector size.
  static File openUncached(const std::filesystem::path& path, std::error_code& ec,
                           IoFaults* faults = nullptr);
  // A new file; fails when the name exists already. On POSIX only its owner may read or
  // write it (mode 0600); on Windows it takes the security its folder hands on.
  static File createNew(const std::filesystem::path& path, std::error_code& ec,
                        IoFaults* faults = nullptr);
  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  // The bytes read, 0 at the end of the file; on failure 0 with ec set.
  std::size_t read(std::span<std::uint8_t> into, std::error_code& ec);
  // Reads until the span is full or the file ends; the bytes read, also when ec is set.
  std::size_t readUpTo(std::span<std::uint8_t> into, std::error_code& ec);
  bool writeAll(std::span<const std::uint8_t> bytes, std::error_code& ec);
  // Waits until the data is on the disk; a writeback error shows here.
  bool sync(std::error_code& ec);
  // Gives the file these permission bits and, when the process may, the owner and group
  // of the file it replaces. A file that ends with another owner or group than that one
  // gets no set-user-ID or set-group-ID bit, and one of another owner no write bit for
  // all, as cp -p does: the new owner never gave them.
  bool setModeAndOwner(std::uint32_t mode, std::optional<FileInfo> owner, std::error_code& ec);
  // Moves to offset from the start, for reading back; fails on a pipe.
  bool seek(std::uint64_t offset, std::error_code& ec);
  bool close(std::error_code& ec);
  // Taken when the file was opened.
  std::optional<FileId> id() const { return id_; }
  void setId(std::optional<FileId> id) { id_ = id; }
  // What the open file is now.
  std::optional<FileInfo> info(std::error_code& ec) const;
  // The fault seam's verdict on op; no error without one.
  std::error_code inject(IoOp op) const;

 private:
  friend class SourceFile;

  // The one open of an existing file for reading, with the system's own flags (O_… on
  // POSIX, FILE_FLAG_… on Windows), and what the system says the file is as it opens.
  // A folder is refused. A pipe or a device on Windows has no identity, and info is
  // left empty.
  static File openExisting(const std::filesystem::path& path, unsigned flags, FileInfo& info,
                           std::error_code& ec, IoFaults* faults);

  int fd_ = -1;
  IoFaults* faults_ = nullptr;
  std::optional<FileId> id_;
};

// What path names, following symbolic links; nothing with ec set when it cannot be seen.
std::optional<FileInfo> fileInfo(const std::filesystem::path& path, std::error_code& ec);
// What path names itself, a symbolic link not followed.
std::optional<FileInfo> linkInfo(const std::filesystem::path& path, std::error_code& ec);
// What standard input is, as fileInfo tells of a path: a list may name it otherwise
// (/dev/stdin). Nothing where the system gives no identity to it.
std::optional<FileInfo> standardInputInfo();
// Succeeds when the process may open the existing file for writing; asks without opening
// it, so that whoever watches the file for a finished write is not told of one.
bool mayWrite(const std::filesystem::path& path, std::error_code& ec);
// The name of user number uid, or of group number gid, as the system knows it; the
// number itself when it has no name.
std::string userName(std::uint32_t uid);
std::string groupName(std::uint32_t gid);
// The permission bits a new file gets here: 0666 less the umask.
std::uint32_t defaultFileMode();
// Reopens descriptors 0, 1 and 2 onto the null device when they are closed, so that no
// file opened later takes their place and receives what is printed.
void openStandardDescriptors();

}  // namespace vostrel
