// The Qt side of the toolkit's classes, for the backend and for tests that look at the
// widgets themselves. Every control's widget carries the control's name as its
// objectName.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "ui/toolkit/TApplication.h"
#include "ui/toolkit/TControl.h"
#include "ui/toolkit/TForm.h"

// The form's window owns its controls' widgets, as their parent, and alone: a control
// only points at its widget, which goes with the window. What a kind keeps beyond that
// (a list's lines, their hints and height) its widget keeps: no kind has a side here of
// its own, as the Win32 backend's label and list have.
struct TControl::Native {
  QWidget* widget = nullptr;
};

struct TForm::Native {
  std::unique_ptr<QWidget> window;
};

QWidget* widgetOf(const TControl& control);
QWidget* widgetOf(const TForm& form);

// From the platform where it has the colour, otherwise the classic Windows default.
QColor systemColor(TColor color);

inline QString qtText(const TText& text) { return QString::fromStdString(text); }
inline TText toText(const QString& text) { return text.toStdString(); }
inline TRect toRect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// Paths as Qt holds them, and back, byte for byte on POSIX.
QString qtPath(const std::filesystem::path& path);
std::filesystem::path fromQtPath(const QString& path);
