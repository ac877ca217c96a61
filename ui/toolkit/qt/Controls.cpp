// The controls' members, each on its widget.
#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>

#include "ui/toolkit/TButton.h"
#include "ui/toolkit/TLabel.h"
#include "ui/toolkit/TListBox.h"
#include "ui/toolkit/TMemo.h"
#include "ui/toolkit/qt/Native.h"
#include "ui/toolkit/qt/widgets.h"

namespace {

QListWidget& listOf(const TListBox& list) { return static_cast<QListWidget&>(*widgetOf(list)); }

}  // namespace

TRect TControl::bounds() const { return toRect(widgetOf(*this)->geometry()); }
bool TControl::visible() const { return !widgetOf(*this)->isHidden(); }
void TControl::setVisible(bool visible) { widgetOf(*this)->setVisible(visible); }
bool TControl::focused() const { return widgetOf(*this)->hasFocus(); }
void TControl::setFocus() { widgetOf(*this)->setFocus(); }

void TControl::repaintNow() {
  QWidget* widget = widgetOf(*this);
  // A list view lays out new lines on a timer, and the event loop may not run for a while.
  if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
    view->doItemsLayout();
    view->viewport()->repaint();
  }
  widget->repaint();
}

TText TButton::caption() const {
  return toText(static_cast<QPushButton*>(widgetOf(*this))->text());
}

TText TLabel::caption() const { return toText(static_cast<QLabel*>(widgetOf(*this))->text()); }

void TLabel::setCaption(const TText& caption) {
  auto* label = static_cast<QLabel*>(widgetOf(*this));
  label->setText(qtText(caption));
  // A hidden label does not tell the form's layout; it is measured here as well.
  fitToText(*label);
}

std::size_t TListBox::lineCount() const { return static_cast<std::size_t>(listOf(*this).count()); }

TText TListBox::line(std::size_t index) const {
  QListWidgetItem* item = listOf(*this).item(static_cast<int>(index));
  return item ? toText(item->text()) : TText();
}

std::size_t TListBox::addLine(const TText& text) {
  listOf(*this).addItem(qtText(text));
  return lineCount() - 1;
}

// The list scrolls by whole lines of one height: its scroll bar's value is its top line.
bool TListBox::inView(std::size_t index) const {
  QListWidget& list = listOf(*this);
  auto* delegate = dynamic_cast<FixedHeightDelegate*>(list.itemDelegate());
  int lineHeight = delegate ? delegate->height() : list.sizeHintForRow(0);
  if (lineHeight <= 0) return true;
  auto top = static_cast<std::size_t>(std::max(0, list.verticalScrollBar()->value()));
  auto rows = static_cast<std::size_t>((list.viewport()->height() + lineHeight - 1) / lineHeight);
  return index >= top && index < top + rows;
}

void TListBox::setLine(std::size_t index, const TText& text) {
  if (QListWidgetItem* item = listOf(*this).item(static_cast<int>(index)))
    item->setText(qtText(text));
}

void TListBox::setLineHint(std::size_t index, const TText& hint) {
  if (QListWidgetItem* item = listOf(*this).item(static_cast<int>(index))) {
    item->setToolTip(qtText(hint));
  }
}

void TListBox::clear() { listOf(*this).clear(); }

std::vector<TText> TMemo::lines() const {
  std::vector<TText> lines;
  QString text = static_cast<QTextEdit*>(widgetOf(*this))->toPlainText();
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(toText(line));
  return lines;
}

