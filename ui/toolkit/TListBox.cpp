#include "ui/toolkit/TListBox.h"

#include "ui/toolkit/TColor.h"

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(false);
  setUniformItemSizes(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  QPalette p = palette();
  p.setColor(QPalette::Base, systemColor(clWindow));
  setPalette(p);
}

QListWidgetItem* TListBox::addLine(const QString& text) {
  auto* item = new QListWidgetItem(text, this);
  item->setSizeHint(QSize(0, itemHeight_));
  return item;
}

void TListBox::repaintNow() {
  // A list view lays out new items on a timer, and the event loop may not run for a while.
  doItemsLayout();
  repaint();
  viewport()->repaint();
}
