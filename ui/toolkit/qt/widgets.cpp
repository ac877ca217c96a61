#include "ui/toolkit/qt/widgets.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVariant>
#include <algorithm>

#include "ui/toolkit/TForm.h"

FormWindow::FormWindow(TForm& form) : form_(form) { installEventFilter(this); }

void FormWindow::setVisible(bool visible) {
  if (visible && !placed_) {
    placed_ = true;
    const TRect& designed = form_.settings().bounds;
    // The platform would place the window itself; the form opens where it was designed.
    setAttribute(Qt::WA_Moved);
    move(designed.left, designed.top);
  }
  QWidget::setVisible(visible);
}

void FormWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  if (!form_.tabOrder().empty()) form_.tabOrder().front()->setFocus();
  fitOuterSize();
}

// With a window manager the frame is known only once it has framed the window, which
// moves it.
void FormWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  fitOuterSize();
}

// A window manager may offer to maximize any window that can be resized, whatever the
// window asks for; the form declines.
void FormWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMaximized() &&
      !(form_.settings().borderIcons & biMaximize)) {
    setWindowState(windowState() & ~Qt::WindowMaximized);
  }
}

// By the title bar's button or by the form's Close alike.
void FormWindow::closeEvent(QCloseEvent* event) {
  form_.closing();
  QWidget::closeEvent(event);
}

void FormWindow::fitOuterSize() {
  const TRect& designed = form_.settings().bounds;
  QSize frame = frameGeometry().size() - geometry().size();
  if (fitted_ || !shown_ || frame.isNull()) return;
  fitted_ = true;
  resize(QSize(designed.width, designed.height) - frame);
  move(designed.left, designed.top);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    form_.escapePressed();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

FixedLayout::FixedLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSizeConstraint(QLayout::SetNoConstraint);
}

void FixedLayout::invalidate() {
  QLayout::invalidate();
  if (QWidget* form = parentWidget()) {
    for (QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) fitToText(*label);
  }
}

void fitToText(QLabel& label) {
  QFontMetrics metrics = label.fontMetrics();
  int width = metrics.horizontalAdvance(label.text());
  if (!label.text().isEmpty()) width = std::max(width, label.property(kDesignedWidth).toInt());
  label.resize(width, metrics.height());
}

Button::Button(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

void Button::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

// No width of its own: a line as wide as the list is elided, not cut off.
QSize FixedHeightDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {0, height_};
}
