// Text, paths and system colours as Qt has them. The Qt backend is built for Linux (on
// Windows the window is the Win32 one): a name is bytes, in the locale's encoding.
#include <QApplication>
#include <QFile>
#include <QPalette>

#include "ui/toolkit/qt/Native.h"

QColor systemColor(TColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case clBtnFace:
      return palette.color(QPalette::Window);
    case clWindow:
      return palette.color(QPalette::Base);
    case clWindowText:
      return palette.color(QPalette::WindowText);
    // Qt's palette has no role for these two: fixed greys.
    case clScrollBar:
      return QColor(0xC8, 0xC8, 0xC8);
    case clActiveBorder:
      return QColor(0xB4, 0xB4, 0xB4);
  }
  return {};
}

QString qtPath(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path fromQtPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

TText pathText(const std::filesystem::path& path) { return toText(qtPath(path)); }
