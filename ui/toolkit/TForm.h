#pragma once

#include <QSize>
#include <QWidget>

#include "ui/toolkit/TColor.h"

// A top-level window laid out by absolute places and sizes. It opens exactly at its
// designed place with its designed outer size, frame included, and Esc presses its
// cancel button while the focus is on a button or a list.
class TForm : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int left READ left WRITE setLeft)
  Q_PROPERTY(int top READ top WRITE setTop)
  Q_PROPERTY(TColor color READ color WRITE setColor)
  Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)
  Q_PROPERTY(BorderIcons borderIcons READ borderIcons WRITE setBorderIcons)

 public:
  enum BorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
  Q_DECLARE_FLAGS(BorderIcons, BorderIcon)
  Q_FLAG(BorderIcons)

  explicit TForm(QWidget* parent = nullptr);

  int left() const { return left_; }
  void setLeft(int left) { left_ = left; }
  int top() const { return top_; }
  void setTop(int top) { top_ = top; }
  TColor color() const { return color_; }
  void setColor(TColor color);
  // As a font's height in pixels is given: negative for the character height.
  int fontHeight() const { return -font().pixelSize(); }
  void setFontHeight(int height);
  BorderIcons borderIcons() const { return borderIcons_; }
  void setBorderIcons(BorderIcons icons);

  void Show();
  void Close() { close(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void fitOuterSize();
  void pressCancelButton();

  int left_ = 0;
  int top_ = 0;
  TColor color_ = clBtnFace;
  BorderIcons borderIcons_ = {biSystemMenu, biMinimize, biMaximize};
  QSize designedSize_;
  bool shown_ = false;
  bool fitted_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TForm::BorderIcons)
