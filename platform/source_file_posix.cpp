#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/file_posix.h"
#include "platform/file_sys.h"
#include "platform/source_file.h"

namespace vostrel {
namespace {

FileStamp stampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// True when the flag was set and is now cleared, so that a read is worth trying again.
bool dropNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

bool namesDevice(const std::filesystem::path&) { return false; }

SourceFile::SourceFile(SourceFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      kind_(other.kind_),
      id_(std::exchange(other.id_, std::nullopt)),
      stamp_(other.stamp_) {}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    kind_ = other.kind_;
    id_ = std::exchange(other.id_, std::nullopt);
    stamp_ = other.stamp_;
  }
  return *this;
}

SourceFile::~SourceFile() { close(); }

bool SourceFile::isOpen() const { return fd_ >= 0; }

void SourceFile::close() {
  // Not retried on EINTR: the descriptor is gone either way.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

SourceFile SourceFile::open(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  SourceFile file;
  file.fd_ = posix::open(path, O_RDONLY);
  struct stat st;
  if (file.fd_ < 0 || ::fstat(file.fd_, &st) != 0) {
    ec = sys::lastError();
    return {};
  }
  // open() takes a folder; only reading it would fail.
  if (S_ISDIR(st.st_mode)) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return {};
  }
  file.kind_ = posix::infoFrom(st).kind;
  file.id_ = posix::infoFrom(st).id;
  file.stamp_ = stampOf(st);
  return file;
}

SourceFile SourceFile::openAhead(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  // A pipe is never opened ahead: its writer would take the open for its reader, and
  // what it wrote would be lost with the close.
  struct stat named;
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return {};
  // Non-blocking all the same, should the name be given to a pipe meanwhile.
  SourceFile file;
  file.fd_ = posix::open(path, O_RDONLY | O_NONBLOCK);
  struct stat st;
  if (file.fd_ < 0 || ::fstat(file.fd_, &st) != 0) {
    ec = sys::lastError();
    return {};
  }
  if (!S_ISREG(st.st_mode)) return {};
  // The flag stays: a regular file's reads wait for the disk whatever it says, and a
  // call to clear it would cost one per file. read() clears it should a system differ.
  file.kind_ = FileKind::regular;
  file.id_ = posix::infoFrom(st).id;
  file.stamp_ = stampOf(st);
  ::posix_fadvise(file.fd_, 0, 0, POSIX_FADV_WILLNEED);
  return file;
}

std::size_t SourceFile::aheadLimit() {
  constexpr std::size_t kMost = 64;
  constexpr rlim_t kKeptForTheRun = 32;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return kMost;
  if (limit.rlim_cur <= kKeptForTheRun) return 0;
  return static_cast<std::size_t>(std::min<rlim_t>(kMost, (limit.rlim_cur - kKeptForTheRun) / 2));
}

bool SourceFile::takeBack(const std::filesystem::path& path) {
  struct stat st;
  if (!isOpen() || ::stat(path.c_str(), &st) != 0 || !id_ || posix::infoFrom(st).id != *id_)
    return false;
  stamp_ = stampOf(st);
  return true;
}

std::optional<FileStamp> SourceFile::stampNow() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return stampOf(st);
}

std::size_t SourceFile::read(std::span<std::uint8_t> into, std::error_code& ec) {
  for (;;) {
    ssize_t got = sys::retried([&] { return ::read(fd_, into.data(), into.size()); });
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EAGAIN || kind_ != FileKind::regular || !dropNonBlocking(fd_)) break;
  }
  ec = sys::lastError();
  return 0;
}

std::size_t SourceFile::readNoticingWait(std::span<std::uint8_t> into, std::error_code& ec,
                                         bool& waited) {
  waited = false;
#ifdef RWF_NOWAIT
  // Asks for what the cache holds; a file that is not there says EAGAIN at once.
  iovec part{into.data(), into.size()};
  ssize_t got = sys::retried([&] { return ::preadv2(fd_, &part, 1, -1, RWF_NOWAIT); });
  if (got >= 0) return static_cast<std::size_t>(got);
  // A file system that cannot tell says EOPNOTSUPP.
  waited = errno == EAGAIN || errno == EOPNOTSUPP;
#endif
  return read(into, ec);
}

}  // namespace vostrel
