#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vostrel {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

#ifdef _WIN32
constexpr int kBinary = _O_BINARY;

std::error_code lastWindowsError() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

// The C runtime says EACCES for a file that another program holds open; tell it apart.
std::error_code openError() {
  if (_doserrno == ERROR_SHARING_VIOLATION || _doserrno == ERROR_LOCK_VIOLATION) {
    return {static_cast<int>(_doserrno), std::system_category()};
  }
  return lastError();
}

int sysOpen(const std::filesystem::path& path, int flags, int mode = 0) {
  return ::_wopen(path.c_str(), flags | _O_NOINHERIT, mode);
}
long long sysRead(int fd, void* into, std::size_t size) {
  return ::_read(fd, into, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
long long sysWrite(int fd, const void* from, std::size_t size) {
  return ::_write(fd, from, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
int sysClose(int fd) { return ::_close(fd); }
HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

std::optional<FileInfo> infoOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  FileInfo result;
  result.id = {info.dwVolumeSerialNumber,
               (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool device = (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
  result.kind = folder ? FileKind::directory : device ? FileKind::other : FileKind::regular;
  result.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  return result;
}
std::optional<FileInfo> infoOf(int fd) {
  // Pipes and consoles have no file information; they are read all the same.
  if (::GetFileType(handleOf(fd)) != FILE_TYPE_DISK) return FileInfo{};
  return infoOf(handleOf(fd));
}

// A CRT descriptor for a handle that CreateFileW opened, which the C runtime's own
// open cannot: it is the only way to the share modes.
int descriptorFor(HANDLE handle, std::error_code& ec) {
  if (handle == INVALID_HANDLE_VALUE) {
    ec = lastWindowsError();
    return -1;
  }
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    ec = lastError();
    ::CloseHandle(handle);
  }
  return fd;
}
long long sysSeek(int fd, std::uint64_t offset) {
  return ::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET);
}
#else
constexpr int kBinary = 0;

std::error_code openError() { return lastError(); }
int sysOpen(const std::filesystem::path& path, int flags, int mode = 0) {
  for (;;) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}
long long sysRead(int fd, void* into, std::size_t size) { return ::read(fd, into, size); }
long long sysWrite(int fd, const void* from, std::size_t size) { return ::write(fd, from, size); }
int sysClose(int fd) { return ::close(fd); }
long long sysSeek(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
}
// 0, or the errno of the failure.
int sysSync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

FileInfo infoFrom(const struct stat& st) {
  FileInfo info;
  info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.kind = S_ISREG(st.st_mode)   ? FileKind::regular
              : S_ISDIR(st.st_mode) ? FileKind::directory
                                    : FileKind::other;
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  return info;
}
std::optional<FileInfo> infoOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return infoFrom(st);
}
#endif

}  // namespace

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      faults_(std::exchange(other.faults_, nullptr)),
      id_(std::exchange(other.id_, std::nullopt)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) sysClose(fd_);
    fd_ = std::exchange(other.fd_, -1);
    faults_ = std::exchange(other.faults_, nullptr);
    id_ = std::exchange(other.id_, std::nullopt);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) sysClose(fd_);
}

std::error_code File::inject(IoOp op) const {
  return faults_ ? faults_->inject(op) : std::error_code{};
}

File File::openForReading(const std::filesystem::path& path, std::error_code& ec,
                          IoFaults* faults) {
  ec = faults ? faults->inject(IoOp::open) : std::error_code{};
  if (ec) return {};
  int fd = sysOpen(path, O_RDONLY | kBinary);
  if (fd < 0) {
    ec = openError();
#ifdef _WIN32
    // Windows refuses to open a folder as a file with "access denied"; say what it is.
    std::error_code ignored;
    if (ec == std::errc::permission_denied && std::filesystem::is_directory(path, ignored)) {
      ec = std::make_error_code(std::errc::is_a_directory);
    }
#endif
    return {};
  }
  File file(fd, faults);
  // One stat tells both what the file is and which file it is.
  auto info = infoOf(fd);
  if (!info) {
    ec = lastError();
    return {};
  }
  // open() takes a folder on POSIX; only reading it would fail.
  if (info->kind == FileKind::directory) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return {};
  }
  file.id_ = info->id;
  return file;
}

File File::createNew(const std::filesystem::path& path, std::error_code& ec, IoFaults* faults) {
  ec = faults ? faults->inject(IoOp::open) : std::error_code{};
  if (ec) return {};
#ifdef _WIN32
  // Shared for deletion, so that a Ctrl+C handler may remove it while it is open.
  int fd =
      descriptorFor(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                    ec);
  if (fd < 0) return {};
#else
  int fd = sysOpen(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    ec = lastError();
    return {};
  }
#endif
  File file(fd, faults);
  if (auto info = infoOf(fd)) file.id_ = info->id;
  return file;
}

File File::lockExclusive(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
#ifdef _WIN32
  // No share mode is the lock; the system deletes the file when the last handle goes.
  int fd = descriptorFor(
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr),
      ec);
  if (ec.value() == ERROR_SHARING_VIOLATION)
    ec = std::make_error_code(std::errc::operation_would_block);
  return fd < 0 ? File() : File(fd, nullptr);
#else
  // The holder removes the file as it lets go: a lock taken on a file that is no longer
  // the one at the path is worth nothing, so take it again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    File file(sysOpen(path, O_RDWR | O_CREAT, 0600), nullptr);
    if (!file.isOpen()) {
      ec = lastError();
      return {};
    }
    while (::flock(file.fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      ec = errno == EWOULDBLOCK ? std::make_error_code(std::errc::operation_would_block)
                                : lastError();
      return {};
    }
    struct stat atPath;
    auto held = infoOf(file.fd_);
    if (held && ::stat(path.c_str(), &atPath) == 0 && infoFrom(atPath).id == held->id) {
      file.id_ = held->id;
      return file;
    }
  }
  ec = std::make_error_code(std::errc::operation_would_block);
  return {};
#endif
}

std::size_t File::read(std::span<std::uint8_t> into, std::error_code& ec) {
  if ((ec = inject(IoOp::read))) return 0;
  for (;;) {
    long long got = sysRead(fd_, into.data(), into.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      ec = lastError();
      return 0;
    }
  }
}

std::size_t File::readUpTo(std::span<std::uint8_t> into, std::error_code& ec) {
  std::size_t size = 0;
  while (size < into.size()) {
    std::size_t got = read(into.subspan(size), ec);
    if (ec || got == 0) break;
    size += got;
  }
  return size;
}

bool File::writeAll(std::span<const std::uint8_t> bytes, std::error_code& ec) {
  while (!bytes.empty()) {
    if ((ec = inject(IoOp::write))) return false;
    std::size_t size =
        faults_ ? std::min(faults_->writable(bytes.size()), bytes.size()) : bytes.size();
    long long put = sysWrite(fd_, bytes.data(), size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ec = put < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return true;
}

bool File::sync(std::error_code& ec) {
  if ((ec = inject(IoOp::sync))) return false;
#ifdef _WIN32
  if (!::FlushFileBuffers(handleOf(fd_))) ec = lastWindowsError();
#else
  if (int error = sysSync(fd_)) ec = {error, std::generic_category()};
#endif
  return !ec;
}

bool File::setModeAndOwner(std::uint32_t mode, std::optional<FileInfo> owner, std::error_code& ec) {
  ec.clear();
#ifdef _WIN32
  (void)mode;
  (void)owner;
#else
  // Owner first: changing it clears the set-user-ID bits that the mode may carry. Only a
  // privileged process may give a file away; for the others the file stays theirs.
  if (owner && ::fchown(fd_, owner->owner, owner->group) != 0 && errno != EPERM) {
    ec = lastError();
    return false;
  }
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) ec = lastError();
#endif
  return !ec;
}

bool File::seek(std::uint64_t offset, std::error_code& ec) {
  ec.clear();
  if (sysSeek(fd_, offset) < 0) ec = lastError();
  return !ec;
}

bool File::close(std::error_code& ec) {
  ec = inject(IoOp::close);
  int fd = std::exchange(fd_, -1);
  // Don't retry close on EINTR: the descriptor is gone either way.
  if (sysClose(fd) != 0 && !ec) ec = lastError();
  return !ec;
}

std::optional<FileInfo> fileInfo(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
#ifdef _WIN32
  // Backup semantics open folders too; no access asked, so no share mode stands in the way.
  HANDLE handle =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ec = lastWindowsError();
    return std::nullopt;
  }
  auto info = infoOf(handle);
  if (!info) ec = lastWindowsError();
  ::CloseHandle(handle);
  return info;
#else
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    ec = lastError();
    return std::nullopt;
  }
  return infoFrom(st);
#endif
}

bool mayWrite(const std::filesystem::path& path, std::error_code& ec) {
#ifdef _WIN32
  int fd = sysOpen(path, O_WRONLY | kBinary);
#else
  int fd = sysOpen(path, O_WRONLY | O_NONBLOCK);
#endif
  if (fd < 0) {
    ec = openError();
    return false;
  }
  sysClose(fd);
  ec.clear();
  return true;
}

bool syncFolder(const std::filesystem::path& folder, std::error_code& ec) {
  ec.clear();
#ifndef _WIN32
  int fd = sysOpen(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    ec = lastError();
    return false;
  }
  // Some file systems cannot sync a folder and say so with EINVAL; their renames are
  // as durable as they get.
  if (int error = sysSync(fd); error && error != EINVAL) ec = {error, std::generic_category()};
  sysClose(fd);
#else
  (void)folder;
#endif
  return !ec;
}

std::uint32_t defaultFileMode() {
#ifdef _WIN32
  return 0666;
#else
  // The umask can only be read by setting it. The window is not single-threaded (Qt runs
  // threads of its own), so the mask set meanwhile is the strictest: a file that another
  // thread creates in that instant is never more open than the user's mask allows.
  mode_t mask = ::umask(077);
  ::umask(mask);
  return 0666 & ~static_cast<std::uint32_t>(mask);
#endif
}

void openStandardDescriptors() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is the one that was closed.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) ::_exit(127);
    if (opened != fd) ::close(opened);
  }
#endif
}

}  // namespace vostrel
