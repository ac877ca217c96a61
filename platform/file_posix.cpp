#include "platform/file_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/file.h"
#include "platform/file_sys.h"
#include "platform/run_error.h"

namespace vostrel {

long long sys::read(int fd, void* into, std::size_t size) { return ::read(fd, into, size); }
long long sys::write(int fd, const void* from, std::size_t size) { return ::write(fd, from, size); }
int sys::close(int fd) { return ::close(fd); }

int posix::open(const std::filesystem::path& path, int flags, int mode) {
  return sys::retried([&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode); });
}

int posix::fsync(int fd) {
  return sys::retried([fd] { return ::fsync(fd); }) == 0 ? 0 : errno;
}

FileInfo posix::infoFrom(const struct stat& st) {
  FileInfo info;
  info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.kind = S_ISREG(st.st_mode)   ? FileKind::regular
              : S_ISDIR(st.st_mode) ? FileKind::directory
                                    : FileKind::other;
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  info.changed = std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  return info;
}

std::optional<FileInfo> posix::infoOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return infoFrom(st);
}

std::optional<FileInfo> File::info(std::error_code& ec) const {
  ec.clear();
  auto info = posix::infoOf(fd_);
  if (!info) ec = sys::lastError();
  return info;
}

File File::openUncached(const std::filesystem::path& path, std::error_code& ec, IoFaults* faults) {
  File file = openForReading(path, ec, faults);
  // Advice only: where the system keeps the pages, they are read from memory.
  if (file.isOpen()) ::posix_fadvise(file.fd_, 0, 0, POSIX_FADV_DONTNEED);
  return file;
}

File File::openExisting(const std::filesystem::path& path, unsigned flags, FileInfo& info,
                        std::error_code& ec, IoFaults* faults) {
  ec = faults ? faults->inject(IoOp::open) : std::error_code{};
  if (ec) return {};
  File file(posix::open(path, static_cast<int>(flags)), faults);
  // One stat tells both what the file is and which file it is.
  struct stat st;
  if (!file.isOpen() || ::fstat(file.fd_, &st) != 0) {
    ec = sys::lastError();
    return {};
  }
  // open() takes a folder; only reading it would fail.
  if (S_ISDIR(st.st_mode)) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return {};
  }
  info = posix::infoFrom(st);
  file.id_ = info.id;
  return file;
}

File File::openForReading(const std::filesystem::path& path, std::error_code& ec,
                          IoFaults* faults) {
  FileInfo info;
  return openExisting(path, O_RDONLY, info, ec, faults);
}

File File::createNew(const std::filesystem::path& path, std::error_code& ec, IoFaults* faults) {
  ec = faults ? faults->inject(IoOp::open) : std::error_code{};
  if (ec) return {};
  File file(posix::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600), faults);
  if (!file.isOpen()) {
    ec = sys::lastError();
    return {};
  }
  if (auto info = posix::infoOf(file.fd_)) file.id_ = info->id;
  return file;
}

bool File::sync(std::error_code& ec) {
  if ((ec = inject(IoOp::sync))) return false;
  if (int error = posix::fsync(fd_)) ec = {error, std::generic_category()};
  return !ec;
}

namespace {

// What of the old file's mode a file owned as `now` may carry.
std::uint32_t modeFor(const FileInfo& now, const FileInfo& old, std::uint32_t mode) {
  if (now.owner != old.owner || now.group != old.group) mode &= ~std::uint32_t{S_ISUID | S_ISGID};
  if (now.owner != old.owner) mode &= ~std::uint32_t{S_IWOTH};
  return mode;
}

}  // namespace

bool File::setModeAndOwner(std::uint32_t mode, std::optional<FileInfo> owner, std::error_code& ec) {
  ec.clear();
  // Owner first: changing it clears the set-ID bits, which the mode then decides on. Only
  // a privileged process may give a file away; for the others the file stays theirs.
  if (owner && ::fchown(fd_, owner->owner, owner->group) != 0 && errno != EPERM) {
    ec = sys::lastError();
    return false;
  }
  if (owner) {
    auto now = info(ec);
    if (!now) return false;
    mode = modeFor(*now, *owner, mode);
  }
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) ec = sys::lastError();
  return !ec;
}

bool File::seek(std::uint64_t offset, std::error_code& ec) {
  ec.clear();
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) ec = sys::lastError();
  return !ec;
}

std::optional<FileInfo> fileInfo(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    ec = sys::lastError();
    return std::nullopt;
  }
  return posix::infoFrom(st);
}

std::optional<FileInfo> linkInfo(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    ec = sys::lastError();
    return std::nullopt;
  }
  return posix::infoFrom(st);
}

std::optional<FileInfo> standardInputInfo() { return posix::infoOf(0); }

// The kernel's own judgement, with ACLs, a read-only mount and an immutable file counted,
// as an open for writing would be judged. access() asks for the real IDs, which are the
// effective ones unless the program was made set-ID, and needs no faccessat2, which
// older container filters refuse with EPERM.
bool mayWrite(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  const bool setId = ::geteuid() != ::getuid() || ::getegid() != ::getgid();
  const int denied =
      setId ? ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) : ::access(path.c_str(), W_OK);
  if (denied != 0) ec = sys::lastError();
  return !ec;
}

namespace {

// A name from getpwuid_r or getgrgid_r, whose buffer may need to grow.
template <typename Entry, typename Lookup>
std::string nameOf(std::uint32_t id, Lookup lookup, char* Entry::*name) {
  std::vector<char> buffer(1024);
  for (int attempt = 0; attempt < 8; ++attempt) {
    Entry entry;
    Entry* found = nullptr;
    int error = lookup(id, &entry, buffer.data(), buffer.size(), &found);
    if (error == 0 && found) return found->*name;
    if (error != ERANGE) break;
    buffer.resize(buffer.size() * 4);
  }
  return std::to_string(id);
}

}  // namespace

std::string userName(std::uint32_t uid) {
  return nameOf<passwd>(uid, ::getpwuid_r, &passwd::pw_name);
}

std::string groupName(std::uint32_t gid) {
  return nameOf<group>(gid, ::getgrgid_r, &group::gr_name);
}

std::uint32_t defaultFileMode() {
  // The umask can only be read by setting it. The window is not single-threaded (Qt runs
  // threads of its own), so the mask set meanwhile is the strictest: a file that another
  // thread creates in that instant is never more open than the user's mask allows.
  mode_t mask = ::umask(077);
  ::umask(mask);
  return 0666 & ~static_cast<std::uint32_t>(mask);
}

void openStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is the one that was closed.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) ::_exit(127);
    if (opened != fd) ::close(opened);
  }
}

// The system's numbers on POSIX are the reasons' own conditions already.
std::error_code ourReason(std::error_code ec) { return ec; }

}  // namespace vostrel
