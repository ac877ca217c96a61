#include <windows.h>

#include <cwctype>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/atomic_file_sys.h"
#include "platform/file_win32.h"
#include "platform/run_error.h"

namespace vostrel {

// NTFS makes a rename durable through its own journal; there is no folder to sync.
File detail::openFolder(const std::filesystem::path&) { return {}; }
File detail::duplicate(const File&, std::error_code& ec) {
  ec.clear();
  return {};
}
namespace {

// What the replacement takes of the replaced file's attributes: read-only never reaches
// here, and archive is the system's to set on a file that changed.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

// ReplaceFileW keeps the replaced file's security descriptor and, on Windows, its
// attributes; Wine's drops hidden and system and keeps the replacement's. So the
// replacement takes them first, and either way they stay.
bool detail::copyAttributes(const std::filesystem::path& from, const File& to,
                            std::error_code& ec) {
  ec.clear();
  const DWORD old = ::GetFileAttributesW(from.c_str());
  if (old == INVALID_FILE_ATTRIBUTES) {
    ec = win32::lastError();
    return false;
  }
  if ((old & kKeptAttributes) == 0) return true;
  HANDLE handle = win32::handleOf(to.descriptor());
  FILE_BASIC_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) {
    ec = win32::lastError();
    return false;
  }
  // Times of 0 are left as they are; "normal" stands only alone.
  const DWORD attributes =
      (info.FileAttributes & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | (old & kKeptAttributes);
  info = {};
  info.FileAttributes = attributes;
  if (!::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info)) {
    ec = win32::lastError();
  }
  return !ec;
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

// Wine's ReplaceFileW moves the replaced file out of the way through an empty file it
// makes beside it, "rf" and up to four hex digits ".tmp", and leaves that file when the
// move is refused. Only such an empty file made since the call started is taken for it.
bool isLeftByReplace(const WIN32_FIND_DATAW& found, const FILETIME& since) {
  std::wstring_view name = found.cFileName;
  if (name.size() < 8 || name.size() > 10 || !name.starts_with(L"rf") || !name.ends_with(L".tmp"))
    return false;
  for (wchar_t c : name.substr(2, name.size() - 6)) {
    if (!std::iswxdigit(c)) return false;
  }
  const bool empty = found.nFileSizeHigh == 0 && found.nFileSizeLow == 0;
  return empty && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         ::CompareFileTime(&found.ftLastWriteTime, &since) >= 0;
}

// Looked for only after a refusal, which is rare: a folder of a million files is not
// listed on every run.
void removeLeftByReplace(const std::filesystem::path& folder, const FILETIME& since) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder / L"rf*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (isLeftByReplace(found, since)) ::DeleteFileW((folder / found.cFileName).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// Now, less two seconds: a file system's clock may run coarser than the system's.
FILETIME startOfReplace() {
  ULARGE_INTEGER now;
  FILETIME time;
  ::GetSystemTimeAsFileTime(&time);
  now.LowPart = time.dwLowDateTime;
  now.HighPart = time.dwHighDateTime;
  now.QuadPart -= 2 * 10'000'000ULL;
  return {now.LowPart, now.HighPart};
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
  const FILETIME since = startOfReplace();
  if (::ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return true;
  }
  DWORD error = ::GetLastError();
  removeLeftByReplace(replaced.parent_path(), since);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    error = ::GetLastError();
  }
  ec = heldOpen(error) ? RunError::heldByAnotherProgram : win32::errorOf(error);
  return false;
}

}  // namespace vostrel
