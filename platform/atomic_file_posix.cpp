/*
 * Carries out the atomic file's platform steps with POSIX and Linux calls: extended attributes and
 * group go onto the open temporary through its descriptor, a rename puts it at the target's name,
 * and a sync of the folder or of its whole file system makes the move last. No state is kept
 * between calls, so the order of the steps rests with the caller. The attribute code looks at
 * errno again after readAll() fails, so errno has to survive until then.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/atomic_file_sys.h"
#include "platform/file_posix.h"
#include "platform/file_sys.h"
#include "platform/run_error.h"

namespace vostrel {

File detail::openFolder(const std::filesystem::path& folder) {
  // An empty folder, as parent_path() gives for a bare name, means the current one; open() would
  // fail on an empty path.
  return File(posix::open(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY));
}

File detail::duplicate(const File& file, std::error_code& ec) {
  File copy(::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0));
  if (!copy.isOpen()) ec = sys::lastError();
  return copy;
}

void detail::startWriteBack(const File& file, std::uint64_t offset, std::uint64_t size) {
  ::sync_file_range(file.descriptor(), static_cast<off_t>(offset), static_cast<off_t>(size),
                    SYNC_FILE_RANGE_WRITE);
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

namespace {

// What list or get gives, asked for its size first; the size may grow in between.
template <typename Call>
bool readAll(std::vector<char>& into, std::error_code& ec, Call call) {
  // A value that grows from 40 to 52 bytes between the two calls gives ERANGE, and the next round
  // asks for the size again; ten rounds bound the retries on one that keeps growing.
  for (int attempt = 0; attempt < 10; ++attempt) {
    ssize_t size = call(nullptr, 0);
    if (size >= 0) {
      into.resize(static_cast<std::size_t>(size));
      size = call(into.data(), into.size());
    }
    if (size >= 0) {
      // Cuts the buffer to what was read, as the value may also have shrunk.
      into.resize(static_cast<std::size_t>(size));
      return true;
    }
    if (errno != ERANGE) break;
  }
  ec = sys::lastError();
  return false;
}

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

bool copyOne(const char* path, const char* name, int fd, std::error_code& ec) {
  std::vector<char> value;
  if (!readAll(value, ec,
               [&](char* into, std::size_t size) { return ::lgetxattr(path, name, into, size); })) {
    if (errno != ENODATA) return false;
    ec.clear();  // gone since it was listed
    return true;
  }
  if (::fsetxattr(fd, name, value.data(), value.size(), 0) == 0) return true;
  bool acl = std::string_view(name).starts_with("system.posix_acl");
  if (!acl && (errno == EPERM || unsupported(errno))) return true;  // trusted.*, security.*
  ec = sys::lastError();
  return false;
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

// A new file takes its folder's default ACL, which may name whoever the folder's owner
// chose, the old file's readers or not: an old file without an ACL gives none.
bool dropInheritedAcl(int fd, std::error_code& ec) {
  if (::fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA || unsupported(errno)) return true;
  ec = sys::lastError();
  return false;
}

}  // namespace

bool detail::copyAttributes(const std::filesystem::path& from, const File& to,
                            std::error_code& ec) {
  ec.clear();
  std::vector<char> names;
  if (!readAll(names, ec, [&](char* into, std::size_t size) {
        return ::llistxattr(from.c_str(), into, size);
      })) {
    if (!unsupported(errno)) return false;
    ec.clear();  // a file system without them
    return true;
  }
  bool hasAcl = false;
  // The names lie end to end, each closed by a NUL: "user.a" and "user.bc" take 15 bytes, so name
  // stands at 0, then 7, then 15, the end.
  for (const char* name = names.data(); name < names.data() + names.size();
       name += std::strlen(name) + 1) {
    if (!copyOne(from.c_str(), name, to.descriptor(), ec)) return false;
    hasAcl = hasAcl || std::string_view(name) == kAccessAcl;
  }
  return hasAcl || dropInheritedAcl(to.descriptor(), ec);
}

bool detail::mayReplaceIn(const FileInfo& folder, const FileInfo& file) {
  const auto user = static_cast<std::uint32_t>(::geteuid());
  // With folder mode 01777, folder owner 0 and file owner 1001, user 1000 is refused; with mode
  // 0777 the owners do not matter.
  return (folder.mode & S_ISVTX) == 0 || user == 0 || user == file.owner || user == folder.owner;
}

bool detail::giveGroup(const File& file, std::uint32_t group, std::error_code& ec) {
  auto info = file.info(ec);
  if (!info) return false;
  if (info->group == group || ::fchown(file.descriptor(), static_cast<uid_t>(-1), group) == 0)
    return true;
  // EPERM leaves ec clear, so that the caller can tell a group it may not give from a system
  // failure.
  if (errno != EPERM) ec = sys::lastError();
  return false;
}

bool detail::mayFollowLink(const std::filesystem::path& link, std::error_code& ec) {
  struct stat st;
  // lstat() gives the link's own owner, not that of the file it leads to.
  if (::lstat(link.c_str(), &st) != 0) {
    ec = sys::lastError();
    return false;
  }
  // ec must come in clear, since success is read from it.
  if (st.st_uid != ::geteuid() && st.st_uid != 0) ec = RunError::outputLinkOfOtherUser;
  return !ec;
}

bool detail::sameName(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a.native() == b.native();
}

bool detail::replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::error_code& ec) {
  ec.clear();
  // rename() fails with EXDEV across file systems, so both names must lie on one.
  if (std::rename(from.c_str(), to.c_str()) != 0) ec = sys::lastError();
  return !ec;
}

}  // namespace vostrel
