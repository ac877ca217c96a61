#include "platform/file_win32.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "platform/file.h"
#include "platform/file_sys.h"
#include "platform/run_error.h"

namespace vostrel {
namespace {

// The C runtime says EACCES for a file that another program holds open, and EINVAL for a
// name it refuses; tell them apart.
std::error_code openError() {
  const auto code = static_cast<DWORD>(_doserrno);
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
      code == ERROR_INVALID_NAME) {
    return win32::errorOf(code);
  }
  return sys::lastError();
}

int sysOpen(const std::filesystem::path& path, int flags) {
  return ::_wopen(path.c_str(), flags | _O_BINARY | _O_NOINHERIT);
}

std::optional<FileInfo> infoOfDescriptor(int fd) {
  // Pipes and consoles have no file information; they are read all the same.
  if (::GetFileType(win32::handleOf(fd)) != FILE_TYPE_DISK) return FileInfo{};
  return win32::infoOf(win32::handleOf(fd));
}

}  // namespace

long long sys::read(int fd, void* into, std::size_t size) {
  return ::_read(fd, into, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
long long sys::write(int fd, const void* from, std::size_t size) {
  return ::_write(fd, from, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
int sys::close(int fd) { return ::_close(fd); }

std::error_code win32::errorOf(DWORD code) {
  switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return RunError::heldByAnotherProgram;
    case ERROR_INVALID_NAME:
      return RunError::invalidName;
    default:
      return {static_cast<int>(code), std::system_category()};
  }
}

// The codes that the reasons name as the C runtime's own calls give them, so that a
// file missing or refused is told alike whichever call met it.
std::error_code win32::lastError() {
  const DWORD error = ::GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_TOO_MANY_OPEN_FILES:
      return std::make_error_code(std::errc::too_many_files_open);
    case ERROR_FILENAME_EXCED_RANGE:
      return std::make_error_code(std::errc::filename_too_long);
    default:
      return errorOf(error);
  }
}

namespace {

// GetFileAttributesW, not std::filesystem: a bare drive such as "Z:" is a folder too.
bool isFolder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.empty() ? L"." : path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::error_code win32::openFailure(const std::filesystem::path& path, std::error_code ec) {
  if (ec == std::errc::permission_denied && isFolder(path)) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  if (ec == RunError::invalidName &&
      path.filename().native().find_first_of(L"*?") != std::wstring::npos) {
    return isFolder(path.parent_path()) ? RunError::noMatch : RunError::noSuchFolder;
  }
  return ec;
}

std::error_code ourReason(std::error_code ec) {
  if (ec.category() != std::system_category()) return ec;
  return win32::errorOf(static_cast<DWORD>(ec.value()));
}

HANDLE win32::handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

std::optional<FileInfo> win32::infoOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  FileInfo result;
  result.id = {info.dwVolumeSerialNumber,
               (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool device = (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
  result.kind = folder ? FileKind::directory : device ? FileKind::other : FileKind::regular;
  result.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  result.changed =
      static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                info.ftLastWriteTime.dwLowDateTime);
  result.links = info.nNumberOfLinks;
  result.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  result.modified = result.changed;
  return result;
}

int win32::descriptorFor(HANDLE handle, std::error_code& ec) {
  if (handle == INVALID_HANDLE_VALUE) {
    ec = lastError();
    return -1;
  }
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    ec = sys::lastError();
    ::CloseHandle(handle);
  }
  return fd;
}

std::optional<FileInfo> File::info(std::error_code& ec) const {
  ec.clear();
  auto info = infoOfDescriptor(fd_);
  if (!info) ec = win32::lastError();
  return info;
}

File File::openExisting(const std::filesystem::path& path, unsigned flags, FileInfo& info,
                        std::error_code& ec, IoFaults* faults) {
  ec = faults ? faults->inject(IoOp::open) : std::error_code{};
  if (ec) return {};
  // Shared for deletion too, so that another program may remove or rename the file that
  // is read: a read never keeps it in place.
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ec = win32::openFailure(path, win32::lastError());
    return {};
  }
  File file(win32::descriptorFor(handle, ec), faults);
  if (!file.isOpen() || ::GetFileType(handle) != FILE_TYPE_DISK) return file;
  auto seen = win32::infoOf(handle);
  if (!seen) {
    ec = win32::lastError();
    return {};
  }
  info = *seen;
  file.id_ = info.id;
  return file;
}

File File::openForReading(const std::filesystem::path& path, std::error_code& ec,
                          IoFaults* faults) {
  FileInfo info;
  return openExisting(path, 0, info, ec, faults);
}

File File::openUncached(const std::filesystem::path& path, std::error_code& ec, IoFaults* faults) {
  FileInfo info;
  return openExisting(path, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, info, ec, faults);
}

File File::createNew(const std::filesystem::path& path, std::error_code& ec, IoFaults* faults) {
  ec = faults ? faults->inject(IoOp::open) : std::error_code{};
  if (ec) return {};
  // Shared for deletion, so that a Ctrl+C handler may remove it while it is open.
  int fd = win32::descriptorFor(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
      ec);
  if (fd < 0) return {};
  File file(fd, faults);
  if (auto info = infoOfDescriptor(fd)) file.id_ = info->id;
  return file;
}

bool File::sync(std::error_code& ec) {
  if ((ec = inject(IoOp::sync))) return false;
  if (!::FlushFileBuffers(win32::handleOf(fd_))) ec = win32::lastError();
  return !ec;
}

// Windows keeps a replaced file's security descriptor and attributes in the replace
// step itself; there is nothing to set here.
bool File::setModeAndOwner(std::uint32_t, std::optional<FileInfo>, std::error_code& ec) {
  ec.clear();
  return true;
}

bool File::seek(std::uint64_t offset, std::error_code& ec) {
  ec.clear();
  if (::_lseeki64(fd_, static_cast<long long>(offset), SEEK_SET) < 0) ec = sys::lastError();
  return !ec;
}

namespace {

std::optional<FileInfo> infoAt(const std::filesystem::path& path, DWORD flags,
                               std::error_code& ec) {
  ec.clear();
  // Backup semantics open folders too; no access asked, so no share mode stands in the way.
  HANDLE handle =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ec = win32::lastError();
    return std::nullopt;
  }
  auto info = win32::infoOf(handle);
  if (!info) ec = win32::lastError();
  ::CloseHandle(handle);
  return info;
}

}  // namespace

std::optional<FileInfo> fileInfo(const std::filesystem::path& path, std::error_code& ec) {
  return infoAt(path, 0, ec);
}

std::optional<FileInfo> linkInfo(const std::filesystem::path& path, std::error_code& ec) {
  return infoAt(path, FILE_FLAG_OPEN_REPARSE_POINT, ec);
}

// A console or a pipe has no identity that a path could share.
std::optional<FileInfo> standardInputInfo() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || ::GetFileType(input) != FILE_TYPE_DISK) return std::nullopt;
  return win32::infoOf(input);
}

bool mayWrite(const std::filesystem::path& path, std::error_code& ec) {
  int fd = sysOpen(path, O_WRONLY);
  if (fd < 0) {
    ec = openError();
    return false;
  }
  ::_close(fd);
  ec.clear();
  return true;
}

// Owners are not named on Windows: no reason of the file layer's there names one.
std::string userName(std::uint32_t uid) { return std::to_string(uid); }
std::string groupName(std::uint32_t gid) { return std::to_string(gid); }

std::uint32_t defaultFileMode() { return 0666; }

void openStandardDescriptors() {}

}  // namespace vostrel
