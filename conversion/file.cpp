#include "conversion/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "conversion/run_error.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vostrel {
namespace {

#ifdef _WIN32
constexpr int kBinary = _O_BINARY;
constexpr int kNonBlock = 0;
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
long long sysSeek(int fd, std::uint64_t offset) {
  return ::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET);
}
using StatBuf = struct _stat64;
int sysFstat(int fd, StatBuf* st) { return ::_fstat64(fd, st); }
constexpr int kReadWriteMode = _S_IREAD | _S_IWRITE;
#else
constexpr int kBinary = 0;
constexpr int kNonBlock = O_NONBLOCK;
int sysOpen(const std::filesystem::path& path, int flags, int mode = 0) {
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}
long long sysRead(int fd, void* into, std::size_t size) { return ::read(fd, into, size); }
long long sysWrite(int fd, const void* from, std::size_t size) { return ::write(fd, from, size); }
int sysClose(int fd) { return ::close(fd); }
long long sysSeek(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
}
using StatBuf = struct stat;
int sysFstat(int fd, StatBuf* st) { return ::fstat(fd, st); }
constexpr int kReadWriteMode = 0666;
#endif

std::error_code lastError() { return {errno, std::generic_category()}; }

std::optional<FileId> idOf(int fd) {
#ifdef _WIN32
  BY_HANDLE_FILE_INFORMATION info;
  auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  return FileId{info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
#else
  StatBuf st;
  if (sysFstat(fd, &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
#endif
}

bool isDirectory(int fd) {
  StatBuf st;
#ifdef _WIN32
  return sysFstat(fd, &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
#else
  return sysFstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

}  // namespace

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), faults_(std::exchange(other.faults_, nullptr)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) sysClose(fd_);
    fd_ = std::exchange(other.fd_, -1);
    faults_ = std::exchange(other.faults_, nullptr);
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
    ec = lastError();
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
  // open() takes a folder on POSIX; only reading it would fail.
  if (isDirectory(fd)) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return {};
  }
  return file;
}

File File::createNew(const std::filesystem::path& path, std::error_code& ec, IoFaults* faults) {
  ec = faults ? faults->inject(IoOp::open) : std::error_code{};
  if (ec) return {};
  int fd = sysOpen(path, O_WRONLY | O_CREAT | O_EXCL | kBinary, kReadWriteMode);
  if (fd < 0) {
    ec = lastError();
    return {};
  }
  return File(fd, faults);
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

std::optional<FileId> File::id() const { return idOf(fd_); }

bool checkReplaceable(const std::filesystem::path& path, std::error_code& ec) {
  auto status = std::filesystem::status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) {
    if (status.type() == std::filesystem::file_type::not_found) ec.clear();
    return !ec;
  }
  if (status.type() == std::filesystem::file_type::directory) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return false;
  }
  if (status.type() != std::filesystem::file_type::regular) {
    ec = make_error_code(RunError::outputNotRegular);
    return false;
  }
  // Renaming over a read-only file would succeed; we treat it as the user's "keep this".
  int fd = sysOpen(path, O_WRONLY | kNonBlock | kBinary);
  if (fd < 0) {
    ec = lastError();
    return false;
  }
  sysClose(fd);
  ec.clear();
  return true;
}

std::optional<FileId> fileId(const std::filesystem::path& path) {
#ifdef _WIN32
  int fd = sysOpen(path, O_RDONLY | kBinary);
  if (fd < 0) return std::nullopt;
  auto id = idOf(fd);
  sysClose(fd);
  return id;
#else
  StatBuf st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
#endif
}

}  // namespace vostrel
