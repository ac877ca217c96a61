#include <QApplication>
#include <QPalette>

#include "ui/toolkit/qt/native.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
QColor fromSystem(int index) {
  COLORREF c = ::GetSysColor(index);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
#endif

}  // namespace

QColor systemColor(TColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case clBtnFace:
      return palette.color(QPalette::Window);
    case clWindow:
      return palette.color(QPalette::Base);
    case clWindowText:
      return palette.color(QPalette::WindowText);
#ifdef _WIN32
    case clScrollBar:
      return fromSystem(COLOR_SCROLLBAR);
    case clActiveBorder:
      return fromSystem(COLOR_ACTIVEBORDER);
#else
    case clScrollBar:
      return QColor(0xC8, 0xC8, 0xC8);
    case clActiveBorder:
      return QColor(0xB4, 0xB4, 0xB4);
#endif
  }
  return {};
}
