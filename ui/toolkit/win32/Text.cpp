// Text between the toolkit's UTF-8 and Windows' UTF-16, system colours and scaling.
#include <filesystem>

#include "ui/toolkit/TListBox.h"
#include "ui/toolkit/win32/Native.h"
#include "unicode/utf.h"

namespace win32 {

std::wstring widen(std::string_view utf8) { return vostrel::utf::toUtf16(utf8); }

std::string narrow(std::wstring_view utf16) { return vostrel::utf::toUtf8(utf16); }

std::wstring windowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), int(text.size()))));
  return text;
}

int systemColorIndex(TColor color) {
  switch (color) {
    case clBtnFace:
      return COLOR_BTNFACE;
    case clWindow:
      return COLOR_WINDOW;
    case clWindowText:
      return COLOR_WINDOWTEXT;
    case clScrollBar:
      return COLOR_SCROLLBAR;
    case clActiveBorder:
      return COLOR_ACTIVEBORDER;
  }
  return COLOR_BTNFACE;
}

int toScreen(int value, int dpi) { return MulDiv(value, dpi, 96); }
int toDesign(int value, int dpi) { return MulDiv(value, 96, dpi); }

int screenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace win32

TText pathText(const std::filesystem::path& path) { return win32::narrow(path.native()); }
