// The widgets behind the toolkit's controls, where Qt's own do not behave as the
// controls must.
#pragma once

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QWidget>

class TForm;

// The form's window. It opens at the designed place with the designed outer size however
// it is shown, stays unmaximized unless its border icons allow it, and hands Esc to its
// form from whichever of its controls has the focus.
class FormWindow final : public QWidget {
 public:
  explicit FormWindow(TForm& form);
  void setVisible(bool visible) override;
  // Esc from a control goes to the form before the control sees it.
  void watchKeys(QWidget* control) { control->installEventFilter(this); }

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitOuterSize();

  TForm& form_;
  bool placed_ = false;
  bool shown_ = false;
  bool fitted_ = false;
};

// Places nothing: every control keeps its designed place and size. Qt tells a widget's
// layout whenever a child's size hint changes, so this is where labels take the size of
// their text, however the text or the font was set.
class FixedLayout final : public QLayout {
 public:
  explicit FixedLayout(QWidget* parent);
  void addItem(QLayoutItem* item) override { delete item; }
  QLayoutItem* itemAt(int) const override { return nullptr; }
  QLayoutItem* takeAt(int) override { return nullptr; }
  int count() const override { return 0; }
  QSize sizeHint() const override { return {}; }
  void invalidate() override;
};

// The label's property that holds its width while it has text.
inline constexpr char kDesignedWidth[] = "vostrelDesignedWidth";
void fitToText(QLabel& label);

// Outside a dialog a focused QPushButton ignores Return; a button of ours does not.
class Button final : public QPushButton {
 public:
  explicit Button(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Gives every line of a list the same height, however the line was added.
class FixedHeightDelegate final : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;
  int height() const { return height_; }

 private:
  int height_;
};
