#include "ui/toolkit/TMemo.h"

#include <QKeyEvent>
#include <QTextDocument>
#include <QTextOption>

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setTabChangesFocus(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(0);
}

QStringList TMemo::lines() const { return toPlainText().split(QLatin1Char('\n')); }

void TMemo::setLines(const QStringList& lines) { setPlainText(lines.join(QLatin1Char('\n'))); }

void TMemo::setColor(TColor color) {
  color_ = color;
  QPalette p = palette();
  p.setColor(QPalette::Base, systemColor(color));
  setPalette(p);
}

bool TMemo::centered() const {
  return document()->defaultTextOption().alignment() & Qt::AlignHCenter;
}

void TMemo::setCentered(bool centered) {
  QTextOption option = document()->defaultTextOption();
  option.setAlignment(centered ? Qt::AlignHCenter : Qt::AlignLeft);
  document()->setDefaultTextOption(option);
}

void TMemo::setBorderless(bool borderless) {
  setFrameShape(borderless ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}
