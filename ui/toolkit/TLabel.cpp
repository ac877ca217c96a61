#include "ui/toolkit/TLabel.h"

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setTextFormat(Qt::PlainText);
  setMargin(0);
  setIndent(0);
}

void TLabel::setCaption(const QString& caption) {
  setText(caption);
  resize(fontMetrics().horizontalAdvance(caption), fontMetrics().height());
}
