// Text, paths and system colours as Qt has them.
#include <QApplication>
#include <QFile>
#include <QPalette>

#include "ui/toolkit/qt/Native.h"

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

QString qtPath(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

std::filesystem::path fromQtPath(const QString& path) {
#ifdef _WIN32
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

TText pathText(const std::filesystem::path& path) { return toText(qtPath(path)); }
