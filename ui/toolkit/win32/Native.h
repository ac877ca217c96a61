// The Win32 side of the toolkit's objects, shared by the backend's sources and its tests.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/TForm.h"

// What every control has: its window, its kind and its background. A kind that keeps
// more has a side of its own below, made for it alone.
struct TControl::Native {
  virtual ~Native() = default;
  HWND hwnd = nullptr;
  TControlKind kind = TControlKind::label;
  TColor color = clWindow;
};

struct TForm::Native {
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  HWND tooltip = nullptr;
  HWND lastFocus = nullptr;  // given back when the window is activated again
  int dpi = 96;
};

namespace win32 {

// A label's designed size, at the screen's scale: the least it takes while it has text.
struct LabelNative : TControl::Native {
  int designedWidth = 0;
  int designedHeight = 0;
};

// What a list keeps beside the lines that its window holds.
struct ListNative : TControl::Native {
  int itemHeight = 0;               // at the screen's scale
  std::vector<std::wstring> hints;  // one per line, most of them empty
  int hoverItem = -1;               // the line under the pointer
  bool redrawHeld = false;          // lines added since it was last painted
  // While its drawing is held, the list cannot scroll: its first line in view and the
  // lines it shows, as they were when it was held.
  std::size_t heldTop = 0;
  std::size_t heldRows = 0;
};

std::wstring widen(std::string_view utf8);
// Never fails: an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

std::wstring windowText(HWND hwnd);
int systemColorIndex(TColor color);

// Places and sizes between the design scale (96 pixels per inch) and the screen's.
int toScreen(int value, int dpi);
int toDesign(int value, int dpi);
int screenDpi();

// The form that a window of the toolkit belongs to, or none.
TForm* formOf(HWND hwnd);
TControl* controlOf(HWND hwnd);

// The message loop's handling of one message: the form's keys first, then the dialog
// manager, then the window procedures.
void dispatch(MSG& msg);

}  // namespace win32
