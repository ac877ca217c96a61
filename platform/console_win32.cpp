#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/console.h"
#include "unicode/utf.h"

namespace vostrel {
namespace {

// The console behind stream, or none when it goes to a file or a pipe.
HANDLE consoleOf(std::FILE* stream) {
  static const auto find = [](DWORD which) -> HANDLE {
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
  };
  static const HANDLE out = find(STD_OUTPUT_HANDLE);
  static const HANDLE err = find(STD_ERROR_HANDLE);
  return stream == stdout ? out : stream == stderr ? err : nullptr;
}

bool writeWide(HANDLE console, std::string_view text) {
  std::wstring wide = utf::toUtf16(text);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    // In pieces, as older consoles refuse a long write; a surrogate pair is not split.
    std::size_t size = std::min<std::size_t>(wide.size() - done, 8192);
    if (done + size < wide.size() && utf::isSurrogate(wide[done + size - 1])) --size;
    if (!::WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(size), &written,
                         nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

ConsoleWrite writeConsole(std::FILE* stream, std::string_view utf8) {
  HANDLE console = consoleOf(stream);
  if (!console) return ConsoleWrite::notConsole;
  return writeWide(console, utf8) ? ConsoleWrite::written : ConsoleWrite::failed;
}

bool standardOutputIsWatched() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  switch (::GetFileType(out)) {
    case FILE_TYPE_DISK:
      return false;
    case FILE_TYPE_CHAR:  // the console, or NUL
      return ::GetConsoleMode(out, &mode) != 0;
    default:
      return true;
  }
}

void readStandardInputAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }

}  // namespace vostrel
