#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_posix.h"
#include "platform/file_sys.h"
#include "platform/output_lock.h"
#include "platform/run_error.h"

namespace vostrel {
namespace {

// The lock file is readable by all: flock needs only a read descriptor, so every user
// who may write the output can take it, also after a run of another user was killed
// and left the file behind. It is never reached through a link, and only ever created
// as a new file of its own.
File openLockFile(const std::filesystem::path& path, bool& created, std::error_code& ec) {
  File file(posix::open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644));
  created = file.isOpen();
  if (created) {
    ::fchmod(file.descriptor(), 0644);  // whatever the umask
    return file;
  }
  if (errno != EEXIST) {
    ec = sys::lastError();
    return file;
  }
  // Not blocking on a planted pipe; refused below for not being a file.
  file = File(posix::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  if (file.isOpen()) return file;
  ec = errno == ELOOP    ? make_error_code(RunError::lockNotRegular)
       : errno == EACCES ? make_error_code(RunError::lockNotReadable)
                         : sys::lastError();
  return file;
}

// Only a plain file of one name may serve: a hard link planted under the name would
// point the lock at another user's file.
bool isPlainFile(const File& file) {
  struct stat st;
  return ::fstat(file.descriptor(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Our writers only ever take the lock whole; a lock shared with others is some other
// program's, which no waiting ends.
bool heldSharedByOther(int fd) {
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return false;
  ::flock(fd, LOCK_UN);
  return true;
}

bool lockNow(int fd, std::error_code& ec, IoFaults* faults) {
  if (faults && (ec = faults->inject(IoOp::lock))) return false;
  if (sys::retried([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) return true;
  ec = errno != EWOULDBLOCK    ? sys::lastError()
       : heldSharedByOther(fd) ? make_error_code(RunError::lockHeldByOther)
                               : std::make_error_code(std::errc::operation_would_block);
  return false;
}

// Whether the file at path is still the one locked: the holder before us removed it as
// it let go, and a lock on a file that is no longer at the path is worth nothing.
bool stillAtPath(const File& file, const std::filesystem::path& path) {
  struct stat atPath;
  auto held = posix::infoOf(file.descriptor());
  return held && ::lstat(path.c_str(), &atPath) == 0 && posix::infoFrom(atPath).id == held->id;
}

// A lock file that we may not read was left by another user's run of an older kind; it
// goes where we may remove it, and otherwise it is named as what stops us.
bool removeUnreadable(const std::filesystem::path& path, const std::error_code& ec) {
  return ec == RunError::lockNotReadable && ::unlink(path.c_str()) == 0;
}

Obstacle::Kind kindOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return Obstacle::Kind::symbolicLink;
  if (S_ISFIFO(st.st_mode)) return Obstacle::Kind::pipe;
  if (S_ISDIR(st.st_mode)) return Obstacle::Kind::folder;
  if (!S_ISREG(st.st_mode)) return Obstacle::Kind::other;
  return st.st_nlink > 1 ? Obstacle::Kind::hardLink : Obstacle::Kind::file;
}

// What stands at the lock's name and whose it is, for the reasons that stop every run
// until its owner takes it away.
std::optional<Obstacle> obstacleAt(const std::filesystem::path& path, const std::error_code& ec) {
  struct stat st;
  bool named = ec == RunError::lockNotRegular || ec == RunError::lockNotReadable ||
               ec == RunError::lockHeldByOther;
  if (!named || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return Obstacle{.kind = kindOf(st),
                  .user = static_cast<std::uint32_t>(st.st_uid),
                  .group = static_cast<std::uint32_t>(st.st_gid)};
}

}  // namespace

bool OutputLock::acquire(const std::filesystem::path& path, std::error_code& ec, IoFaults* faults) {
  release();
  obstacle_.reset();
  for (int attempt = 0; attempt < 100; ++attempt) {
    ec.clear();
    bool created = false;
    File file = openLockFile(path, created, ec);
    if (!file.isOpen() && removeUnreadable(path, ec)) continue;
    if (file.isOpen() && !isPlainFile(file)) ec = RunError::lockNotRegular;
    if (!ec && !lockNow(file.descriptor(), ec, faults)) {
      // A file system that cannot lock (ENOLCK): the file made for the lock goes too.
      // One that another run holds is that run's to remove.
      if (created && ec != std::errc::operation_would_block) ::unlink(path.c_str());
    }
    if (ec) {
      obstacle_ = obstacleAt(path, ec);
      return false;
    }
    if (stillAtPath(file, path)) {
      if (auto info = posix::infoOf(file.descriptor())) file.setId(info->id);
      file_ = std::move(file);
      path_ = path;
      pending_ = PendingFile(path);
      return true;
    }
  }
  ec = std::make_error_code(std::errc::operation_would_block);
  return false;
}

void OutputLock::release() noexcept {
  if (!file_.isOpen()) return;
  // Let go of the name before the lock, so that a run that finds the name also finds
  // it locked, or takes a lock that counts. Another user's file in a sticky folder
  // stays; it serves the next run as well.
  pending_.release();
  ::unlink(path_.c_str());
  file_ = File();
}

}  // namespace vostrel
