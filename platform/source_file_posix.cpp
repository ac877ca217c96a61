#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_posix.h"
#include "platform/file_sys.h"
#include "platform/source_file.h"

namespace vostrel {
namespace {

// True when the flag was set and is now cleared, so that a read is worth trying again.
bool dropNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

bool namesDevice(const std::filesystem::path&) { return false; }

SourceFile SourceFile::open(const std::filesystem::path& path, std::error_code& ec) {
  FileInfo info;
  File file = File::openExisting(path, O_RDONLY, info, ec, nullptr);
  return {std::move(file), info};
}

SourceFile SourceFile::openAhead(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  // A pipe is never opened ahead: its writer would take the open for its reader, and
  // what it wrote would be lost with the close.
  struct stat named;
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return {};
  // Non-blocking all the same, should the name be given to a pipe meanwhile. The flag
  // stays: a regular file's reads wait for the disk whatever it says, and a call to
  // clear it would cost one per file. read() clears it should a system differ.
  FileInfo info;
  File file = File::openExisting(path, O_RDONLY | O_NONBLOCK, info, ec, nullptr);
  if (info.kind != FileKind::regular) return {};
  ::posix_fadvise(file.descriptor(), 0, 0, POSIX_FADV_WILLNEED);
  return {std::move(file), info};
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
  if (!isOpen() || !id()) return false;
  std::error_code ec;
  auto now = fileInfo(path, ec);
  if (!now || now->id != *id()) return false;
  stamp_ = stampOf(*now);
  return true;
}

std::optional<FileStamp> SourceFile::stampNow() const {
  auto now = posix::infoOf(file_.descriptor());
  if (!now) return std::nullopt;
  return stampOf(*now);
}

std::size_t SourceFile::read(std::span<std::uint8_t> into, std::error_code& ec) {
  const int fd = file_.descriptor();
  for (;;) {
    ssize_t got = sys::retried([&] { return ::read(fd, into.data(), into.size()); });
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EAGAIN || kind_ != FileKind::regular || !dropNonBlocking(fd)) break;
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
  const int fd = file_.descriptor();
  ssize_t got = sys::retried([&] { return ::preadv2(fd, &part, 1, -1, RWF_NOWAIT); });
  if (got >= 0) return static_cast<std::size_t>(got);
  // A file system that cannot tell says EOPNOTSUPP.
  waited = errno == EAGAIN || errno == EOPNOTSUPP;
#endif
  return read(into, ec);
}

}  // namespace vostrel
