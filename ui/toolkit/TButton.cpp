#include "ui/toolkit/TButton.h"

#include <QKeyEvent>

TButton::TButton(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

void TButton::keyPressEvent(QKeyEvent* event) {
  // Outside a dialog a focused QPushButton ignores Return; a button of ours does not.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}
