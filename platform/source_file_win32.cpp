#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <string_view>
#include <utility>

#include "platform/file_win32.h"
#include "platform/source_file.h"

namespace vostrel {
namespace {

// The system's codes for what the reasons name, as the C runtime's own open gives them.
std::error_code lastError() {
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
      return win32::errorOf(error);
  }
}

HANDLE handleOf(void* handle) { return static_cast<HANDLE>(handle); }

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {(std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
          static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                    info.ftLastWriteTime.dwLowDateTime)};
}

bool sameLetters(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towupper(x) == std::towupper(y);
         });
}

}  // namespace

bool namesDevice(const std::filesystem::path& path) {
  std::wstring name = path.filename().wstring();
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (sameLetters(name, device)) return true;
  }
  const bool numbered = name.size() == 4 && name[3] >= L'1' && name[3] <= L'9';
  return numbered && (sameLetters(name.substr(0, 3), L"COM") || sameLetters(name.substr(0, 3), L"LPT"));
}

SourceFile::SourceFile(SourceFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      kind_(other.kind_),
      device_(other.device_),
      id_(std::exchange(other.id_, std::nullopt)),
      stamp_(other.stamp_) {}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    kind_ = other.kind_;
    device_ = other.device_;
    id_ = std::exchange(other.id_, std::nullopt);
    stamp_ = other.stamp_;
  }
  return *this;
}

SourceFile::~SourceFile() { close(); }

bool SourceFile::isOpen() const { return handle_ != nullptr; }

void SourceFile::close() {
  if (handle_) ::CloseHandle(handleOf(std::exchange(handle_, nullptr)));
}

SourceFile SourceFile::open(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  // Sequential scan: the cache reads further ahead and lets pages go behind the reader.
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ec = win32::openFailure(path, lastError());
    return {};
  }
  SourceFile file;
  file.handle_ = handle;
  // A pipe is read as a stream; a device is only named as one, never read.
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD type = ::GetFileType(handle);
  if (type != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info)) {
    file.kind_ = FileKind::other;
    file.device_ = type != FILE_TYPE_PIPE;
    return file;
  }
  file.kind_ = FileKind::regular;
  file.id_ = FileId{info.dwVolumeSerialNumber,
                    (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  file.stamp_ = stampOf(info);
  return file;
}

// Opening ahead does not pay here: see the read-ahead figures in docs/measurements.md.
SourceFile SourceFile::openAhead(const std::filesystem::path&, std::error_code& ec) {
  ec.clear();
  return {};
}

std::size_t SourceFile::aheadLimit() { return 0; }

bool SourceFile::takeBack(const std::filesystem::path&) { return false; }

std::optional<FileStamp> SourceFile::stampNow() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handleOf(handle_), &info)) return std::nullopt;
  return stampOf(info);
}

std::size_t SourceFile::read(std::span<std::uint8_t> into, std::error_code& ec) {
  DWORD got = 0;
  DWORD size = static_cast<DWORD>(std::min<std::size_t>(into.size(), INT_MAX));
  if (::ReadFile(handleOf(handle_), into.data(), size, &got, nullptr)) return got;
  // The writing end of a pipe went away: that is its end.
  if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
  ec = lastError();
  return 0;
}

std::size_t SourceFile::readNoticingWait(std::span<std::uint8_t> into, std::error_code& ec,
                                         bool& waited) {
  waited = false;
  return read(into, ec);
}

}  // namespace vostrel
