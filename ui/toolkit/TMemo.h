#pragma once

#include <QPlainTextEdit>

#include "ui/toolkit/TColor.h"

// A multi-line text field whose stored lines stay lines of their own; it keeps Esc,
// which would otherwise reach the form and press its cancel button.
class TMemo : public QPlainTextEdit {
  Q_OBJECT
  Q_PROPERTY(QStringList lines READ lines WRITE setLines)
  Q_PROPERTY(TColor color READ color WRITE setColor)
  Q_PROPERTY(bool centered READ centered WRITE setCentered)
  Q_PROPERTY(bool borderless READ borderless WRITE setBorderless)

 public:
  explicit TMemo(QWidget* parent = nullptr);
  QStringList lines() const;
  void setLines(const QStringList& lines);
  TColor color() const { return color_; }
  void setColor(TColor color);
  bool centered() const;
  void setCentered(bool centered);
  bool borderless() const { return frameShape() == QFrame::NoFrame; }
  void setBorderless(bool borderless);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TColor color_ = clWindow;
};
