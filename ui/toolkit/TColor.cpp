#include "ui/toolkit/TColor.h"

#include <QApplication>
#include <QPalette>

#ifdef _WIN32
#include <windows.h>
#endif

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
    case clScrollBar: {
      COLORREF c = ::GetSysColor(COLOR_SCROLLBAR);
      return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    case clActiveBorder: {
      COLORREF c = ::GetSysColor(COLOR_ACTIVEBORDER);
      return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    }
#else
    case clScrollBar:
      return QColor(0xC8, 0xC8, 0xC8);
    case clActiveBorder:
      return QColor(0xB4, 0xB4, 0xB4);
#endif
  }
  return {};
}
