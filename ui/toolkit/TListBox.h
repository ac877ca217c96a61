#pragma once

#include <QListWidget>

// A single-selection list of lines of one fixed height, with a vertical scroll bar once
// the lines exceed it. It never scrolls by itself to follow new lines.
class TListBox : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(int itemHeight READ itemHeight WRITE setItemHeight)

 public:
  explicit TListBox(QWidget* parent = nullptr);
  int itemHeight() const { return itemHeight_; }
  void setItemHeight(int height) { itemHeight_ = height; }
  // Appends a line and returns it.
  QListWidgetItem* addLine(const QString& text);
  // Lays out and paints now, for callers that do not return to the event loop.
  void repaintNow();

 private:
  int itemHeight_ = 13;
};
