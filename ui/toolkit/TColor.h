#pragma once

#include <QColor>
#include <QObject>

// The system colours the form asks for by name.
namespace TColorNames {
Q_NAMESPACE
enum TColor { clBtnFace, clWindow, clWindowText, clScrollBar, clActiveBorder };
Q_ENUM_NS(TColor)
}  // namespace TColorNames

using TColorNames::TColor;
using namespace TColorNames;  // NOLINT: the names are the toolkit's vocabulary, as clBtnFace

// From the platform where it has the colour, otherwise the classic Windows default.
QColor systemColor(TColor color);
