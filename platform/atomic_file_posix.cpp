#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/file_sys.h"

namespace vostrel {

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
