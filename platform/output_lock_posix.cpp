#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_posix.h"
#include "platform/file_sys.h"
#include "platform/output_lock.h"

namespace vostrel {
namespace {

bool lockNow(int fd, std::error_code& ec) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    ec = errno == EWOULDBLOCK ? std::make_error_code(std::errc::operation_would_block)
                              : sys::lastError();
    return false;
  }
  return true;
}

// Whether the file at path is still the one locked: the holder before us removed it as
// it let go, and a lock on a file that is no longer at the path is worth nothing.
bool stillAtPath(const File& file, const std::filesystem::path& path) {
  struct stat atPath;
  auto held = posix::infoOf(file.descriptor());
  return held && ::stat(path.c_str(), &atPath) == 0 && posix::infoFrom(atPath).id == held->id;
}

}  // namespace

bool OutputLock::acquire(const std::filesystem::path& path, std::error_code& ec,
                         IoFaults* faults) {
  release();
  ec.clear();
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (faults && (ec = faults->inject(IoOp::lock))) return false;
    File file(posix::open(path, O_RDWR | O_CREAT, 0600));
    if (!file.isOpen()) {
      ec = sys::lastError();
      return false;
    }
    if (!lockNow(file.descriptor(), ec)) return false;
    if (stillAtPath(file, path)) {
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
  // it locked, or takes a lock that counts.
  pending_.release();
  ::unlink(path_.c_str());
  file_ = File();
}

}  // namespace vostrel
