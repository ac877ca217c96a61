#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <string_view>

#include "platform/file_win32.h"
#include "platform/source_file.h"

namespace vostrel {
namespace {

bool sameLetters(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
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
  return numbered &&
         (sameLetters(name.substr(0, 3), L"COM") || sameLetters(name.substr(0, 3), L"LPT"));
}

SourceFile SourceFile::open(const std::filesystem::path& path, std::error_code& ec) {
  FileInfo info;
  // Sequential scan: the cache reads further ahead and lets pages go behind the reader.
  SourceFile source(File::openExisting(path, FILE_FLAG_SEQUENTIAL_SCAN, info, ec, nullptr), info);
  // A pipe is read as a stream; a device is only named as one, never read.
  source.device_ = source.isOpen() && info.kind != FileKind::regular &&
                   ::GetFileType(win32::handleOf(source.file_.descriptor())) != FILE_TYPE_PIPE;
  return source;
}

// Opening ahead does not pay here: see the read-ahead figures in docs/measurements.md.
SourceFile SourceFile::openAhead(const std::filesystem::path&, std::error_code& ec) {
  ec.clear();
  return {};
}

std::size_t SourceFile::aheadLimit() { return 0; }

bool SourceFile::takeBack(const std::filesystem::path&) { return false; }

std::optional<FileStamp> SourceFile::stampNow() const {
  auto now = win32::infoOf(win32::handleOf(file_.descriptor()));
  if (!now) return std::nullopt;
  return stampOf(*now);
}

std::size_t SourceFile::read(std::span<std::uint8_t> into, std::error_code& ec) {
  DWORD got = 0;
  DWORD size = static_cast<DWORD>(std::min<std::size_t>(into.size(), INT_MAX));
  if (::ReadFile(win32::handleOf(file_.descriptor()), into.data(), size, &got, nullptr)) return got;
  // The writing end of a pipe went away: that is its end.
  if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
  ec = win32::lastError();
  return 0;
}

std::size_t SourceFile::readNoticingWait(std::span<std::uint8_t> into, std::error_code& ec,
                                         bool& waited) {
  waited = false;
  return read(into, ec);
}

}  // namespace vostrel
