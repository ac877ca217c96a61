// The toolkit's small value types, the same on every platform.
#pragma once

#include <string>

// The system colours a form asks for by name. Each platform gives its own value.
enum TColor { clBtnFace, clWindow, clWindowText, clScrollBar, clActiveBorder };

// Places and sizes in pixels at the design scale (96 pixels per inch): a control's
// from the top-left corner of its form's client area, a form's on the screen.
struct TRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TFont {
  std::string name;
  int height = 0;  // negative: the height of the characters without the leading
};

// Texts are UTF-8 throughout.
using TText = std::string;

class TObject {
 public:
  virtual ~TObject() = default;
};
