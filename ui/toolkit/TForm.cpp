#include "ui/toolkit/TForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

#include "ui/toolkit/TButton.h"

TForm::TForm(QWidget* parent) : QWidget(parent) {
  setBorderIcons(borderIcons_);
  setAutoFillBackground(true);
  setColor(color_);
}

void TForm::setColor(TColor color) {
  color_ = color;
  QPalette p = palette();
  p.setColor(QPalette::Window, systemColor(color));
  setPalette(p);
}

void TForm::setFontHeight(int height) {
  QFont f = font();
  f.setPixelSize(height < 0 ? -height : height);
  setFont(f);
}

void TForm::setBorderIcons(BorderIcons icons) {
  borderIcons_ = icons;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (icons & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (icons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (icons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
}

void TForm::Show() {
  if (!shown_) {
    designedSize_ = size();
    // The platform would place the window itself; the form opens where it was designed.
    setAttribute(Qt::WA_Moved);
    move(left_, top_);
  }
  show();
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  if (!focusWidget()) focusNextChild();
  fitOuterSize();
}

// With a window manager the frame is known only once it has framed the window, which
// moves it.
void TForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  fitOuterSize();
}

void TForm::fitOuterSize() {
  QSize frame = frameGeometry().size() - geometry().size();
  if (fitted_ || !shown_ || frame.isNull() || designedSize_.isEmpty()) return;
  fitted_ = true;
  resize(designedSize_ - frame);
  move(left_, top_);
}

void TForm::keyPressEvent(QKeyEvent* event) {
  QWidget* focus = focusWidget();
  bool cancels = qobject_cast<QAbstractButton*>(focus) || qobject_cast<QAbstractItemView*>(focus);
  if (event->key() == Qt::Key_Escape && cancels) {
    event->accept();
    pressCancelButton();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm::pressCancelButton() {
  for (TButton* button : findChildren<TButton*>()) {
    if (button->cancel() && button->isEnabled()) {
      button->click();
      return;
    }
  }
}
