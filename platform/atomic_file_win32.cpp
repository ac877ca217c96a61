#include <windows.h>

#include "platform/atomic_file.h"

namespace vostrel {

// NTFS makes a rename durable through its own journal; there is no folder to sync.
File detail::openFolder(const std::filesystem::path&) { return {}; }
File detail::duplicate(const File&, std::error_code& ec) {
  ec.clear();
  return {};
}
// ReplaceFileW keeps the replaced file's security descriptor and attributes.
bool detail::copyAttributes(const std::filesystem::path&, const File&, std::error_code& ec) {
  ec.clear();
  return true;
}

// Windows writes back on its own schedule; FlushFileBuffers before the move waits for it.
void detail::startWriteBack(const File&, std::uint64_t, std::uint64_t) {}

bool detail::syncAfterMove(File&, bool, std::error_code& ec) {
  ec.clear();
  return true;
}

// The folder's security descriptor, not a sticky bit, decides who may replace a file.
bool detail::mayReplaceIn(const FileInfo&, const FileInfo&) { return true; }
// Files have no group to keep; ReplaceFileW keeps the old security descriptor.
bool detail::giveGroup(const File&, std::uint32_t, std::error_code& ec) {
  ec.clear();
  return true;
}

// Creating a symbolic link needs a privilege there; a link is taken as its maker's word.
bool detail::mayFollowLink(const std::filesystem::path&, std::error_code& ec) {
  ec.clear();
  return true;
}

namespace {

// Another program holds the file open without letting it be removed: a sharing
// violation, whatever step of the replacement says so.
bool heldOpen(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

}  // namespace

// ReplaceFileW keeps the replaced file's security descriptor, attributes and streams,
// which a move over it would lose; with nothing to replace, the move serves.
// Letters compared without case, as the file system compares them.
bool detail::sameName(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto &x = a.native(), &y = b.native();
  return ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

bool detail::replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::error_code& ec) {
  // Full paths: Wine's ReplaceFileW fails on a bare name in the current folder.
  const auto replaced = std::filesystem::absolute(to, ec);
  const auto replacement = std::filesystem::absolute(from, ec);
  if (ec) return false;
  if (::ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return true;
  }
  DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    error = ::GetLastError();
  }
  ec = {static_cast<int>(heldOpen(error) ? ERROR_SHARING_VIOLATION : error),
        std::system_category()};
  return false;
}

}  // namespace vostrel
