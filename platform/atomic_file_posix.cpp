#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/file_posix.h"
#include "platform/file_sys.h"

namespace vostrel {

File detail::openFolder(const std::filesystem::path& folder) {
  return File(posix::open(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY));
}

File detail::duplicate(const File& file, std::error_code& ec) {
  File copy(::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0));
  if (!copy.isOpen()) ec = sys::lastError();
  return copy;
}

bool detail::syncAfterMove(File& handle, bool isFolder, std::error_code& ec) {
  ec.clear();
  if (!isFolder) {
    if (::syncfs(handle.descriptor()) != 0) ec = sys::lastError();
    return !ec;
  }
  // Some file systems cannot sync a folder and say so with EINVAL; their renames are
  // as durable as they get.
  if (int error = posix::fsync(handle.descriptor()); error && error != EINVAL) {
    ec = {error, std::generic_category()};
  }
  return !ec;
}

bool detail::mayFollowLink(const std::filesystem::path& link, std::error_code& ec) {
  struct stat st;
  if (::lstat(link.c_str(), &st) != 0) {
    ec = sys::lastError();
    return false;
  }
  if (st.st_uid != ::geteuid() && st.st_uid != 0) ec = FileError::linkOfOtherUser;
  return !ec;
}

bool detail::replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::error_code& ec) {
  ec.clear();
  if (std::rename(from.c_str(), to.c_str()) != 0) ec = sys::lastError();
  return !ec;
}

}  // namespace vostrel
