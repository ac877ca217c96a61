// The behaviour suite's driver on Qt: it finds a control's widget by its objectName,
// presses keys through QTest, and answers QFileDialog and QMessageBox from a timer inside
// the modal window's own event loop.
#include "driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>
#include <atomic>
#include <thread>

#include "ui/toolkit/qt/Native.h"
#include "ui/toolkit/qt/widgets.h"
#include "window_driver.h"

namespace vostrel::test::qt {

ModalAnswer::ModalAnswer(std::vector<Answer> answers, std::chrono::milliseconds patience)
    : answers_(std::move(answers)) {
  poll_.setInterval(10);
  QObject::connect(&poll_, &QTimer::timeout, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == answered_) return;
    answered_ = modal;
    answers_[seen_++](modal);
    if (seen_ == answers_.size()) poll_.stop();
  });
  poll_.start();
  watchdog_.setSingleShot(true);
  QObject::connect(&watchdog_, &QTimer::timeout, [this] {
    timedOut_ = true;
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  watchdog_.start(patience);
}

ModalAnswer::Answer choose(const QString& dir, const QStringList& names) {
  return [dir, names](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog);
    dialog->setDirectory(dir);
    QStringList quoted;
    for (const QString& name : names) quoted << '"' + name + '"';
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(quoted.join(' '));
    QMetaObject::invokeMethod(dialog, "accept");
  };
}

ModalAnswer::Answer dismiss() {
  return [](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); };
}

namespace {

QLineEdit* nameBox(QWidget* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

void read(QMessageBox& box, MessageBoxSeen& seen) {
  seen.title = toText(box.windowTitle());
  seen.text = toText(box.text());
  seen.errorIcon = box.icon() == QMessageBox::Critical;
  seen.warningIcon = box.icon() == QMessageBox::Warning;
  seen.buttons = int(box.buttons().size());
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == &box || !window->isVisible()) continue;
    seen.overDialog = seen.overDialog || qobject_cast<QDialog*>(window);
    seen.formShown = seen.formShown || dynamic_cast<FormWindow*>(window);
  }
}

// What one neutral answer does with the modal window Qt shows.
struct Answering {
  QWidget* modal;
  QFileDialog* dialog() const { return qobject_cast<QFileDialog*>(modal); }

  void operator()(const Dismiss&) const { qobject_cast<QDialog*>(modal)->reject(); }
  void operator()(const ChooseFiles& c) const {
    QFileDialog* files = dialog();
    if (!files) return qobject_cast<QDialog*>(modal)->reject();
    files->setDirectory(qtPath(c.folder));
    if (!c.keyByKey) {
      nameBox(files)->setText(qtText(c.typed));
      QMetaObject::invokeMethod(files, "accept");
      return;
    }
    // The dialog selects what it lists as the names grow.
    QTest::qWait(200);
    QTest::keyClicks(nameBox(files), qtText(c.typed));
    QTest::qWait(100);
    QTest::keyClick(nameBox(files), Qt::Key_Return);
  }
  void operator()(const ChooseRefused& c) const {
    QFileDialog* files = dialog();
    if (!files) return qobject_cast<QDialog*>(modal)->reject();
    files->setDirectory(qtPath(c.folder));
    nameBox(files)->setText(qtText(c.typed));
    // The refusal is a message box of its own, shown and answered inside accept().
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        poll.stop();
        read(*box, *c.refusal);
        box->accept();
      }
    });
    poll.start(10);
    QMetaObject::invokeMethod(files, "accept");
    *c.stayedOpen = files->isVisible();
    files->reject();
  }
  // The model lists a folder in the background, and sorts what it has listed a moment
  // later: the pointer and the keys come once the list is whole and in order.
  void operator()(const SelectAll& s) const {
    QFileDialog* files = dialog();
    if (!files) return qobject_cast<QDialog*>(modal)->reject();
    files->setDirectory(qtPath(s.folder));
    auto* list = files->findChild<QAbstractItemView*>(
        files->viewMode() == QFileDialog::Detail ? "treeView" : "listView");
    if (!QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == s.entries; },
                         30000)) {
      return files->reject();
    }
    QTest::qWait(300);
    // A click on the first entry, as a user comes to the list, then Ctrl+A.
    QModelIndex first = list->model()->index(0, 0, list->rootIndex());
    QPoint click = list->viewport()->mapTo(files, list->visualRect(first).center());
    QTest::mouseClick(files->windowHandle(), Qt::LeftButton, {}, click);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Return);
  }
  void operator()(const ReadMessageBox& r) const {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return qobject_cast<QDialog*>(modal)->reject();
    read(*box, *r.seen);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) return ok->click();
    box->accept();
  }
  void operator()(const ReadDialogStart& r) const {
    if (QFileDialog* files = dialog()) {
      r.start->name = toText(nameBox(files)->text());
      r.start->folder = fromQtPath(files->directory().absolutePath());
    }
    qobject_cast<QDialog*>(modal)->reject();
  }
};

class QtPendingAnswers final : public PendingAnswers {
 public:
  QtPendingAnswers(std::vector<ModalAnswer::Answer> answers, std::chrono::milliseconds patience)
      : modal_(std::move(answers), patience), patience_(patience) {}
  // A box may come after the action that called for it has returned, from a call the
  // form queued: events are handled meanwhile, as the application's loop would.
  bool seen() override {
    return QTest::qWaitFor([this] { return modal_.seen() || modal_.timedOut(); },
                           int(patience_.count()) + 1000) &&
           modal_.seen();
  }
  bool leftOpen() override { return modal_.timedOut(); }

 private:
  ModalAnswer modal_;
  std::chrono::milliseconds patience_;
};

// A row counts once it has its place at the list's designed row height: a list that
// paints before laying out its rows shows none of them.
class QtPaintWatch final : public QObject, public PaintWatch {
 public:
  explicit QtPaintWatch(QListWidget* list) : list_(list) {
    list->viewport()->installEventFilter(this);
  }
  ~QtPaintWatch() override {
    if (list_) list_->viewport()->removeEventFilter(this);
  }
  int rowsPainted() const override { return rows_; }
  int paints() const override { return paints_; }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    int rows = 0;
    while (rows < list_->count() && list_->visualItemRect(list_->item(rows)).height() == 13) ++rows;
    rows_ = rows;
    ++paints_;
    return false;
  }

 private:
  QPointer<QListWidget> list_;
  std::atomic<int> rows_{-1};
  std::atomic<int> paints_{0};
};

class PosixFifo final : public Fifo {
 public:
  PosixFifo() : path_(dir_ / "b.fil") { made_ = ::mkfifo(path_.c_str(), 0600) == 0; }
  ~PosixFifo() override { close(); }
  bool made() const { return made_; }
  std::filesystem::path path() const override { return path_; }
  // Not blocking, so that a run that never opens the FIFO fails the test, not hangs it.
  bool open() override {
    for (int i = 0; i < 500 && fd_ < 0; ++i) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fd_ >= 0 && ::fcntl(fd_, F_SETFL, 0) == 0;
  }
  bool write(const Bytes& bytes) override {
    return fd_ >= 0 && ::write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  }
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  TempDir dir_;
  std::filesystem::path path_;
  bool made_ = false;
  int fd_ = -1;
};

class QtDriver final : public WindowDriver {
 public:
  void show(TForm& form) override {
    form.Show();
    QWidget* window = widgetOf(form);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  }
  void settle(std::chrono::milliseconds time) override { QTest::qWait(int(time.count())); }

  TRect bounds(const TForm& form, std::string_view name) override {
    return toRect(widget(form, name)->geometry());
  }
  TRect clientArea(const TForm& form) override { return toRect(widgetOf(form)->rect()); }
  std::string caption(const TForm& form, std::string_view name) override {
    QWidget* w = widget(form, name);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return toText(button->text());
    if (auto* label = qobject_cast<QLabel*>(w)) return toText(label->text());
    return toText(w->windowTitle());
  }
  std::vector<std::string> lines(const TForm& form, std::string_view name) override {
    std::vector<std::string> lines;
    QWidget* w = widget(form, name);
    if (auto* memo = qobject_cast<QTextEdit*>(w)) {
      for (const QString& line : memo->toPlainText().split('\n')) lines.push_back(toText(line));
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
      for (int i = 0; i < list->count(); ++i) lines.push_back(toText(list->item(i)->text()));
    }
    return lines;
  }
  bool visible(const TForm& form, std::string_view name) override {
    return widget(form, name)->isVisible();
  }
  bool enabled(const TForm& form, std::string_view name) override {
    return widget(form, name)->isEnabled();
  }
  int textWidth(const TForm& form, std::string_view name, const std::string& text) override {
    return widget(form, name)->fontMetrics().horizontalAdvance(qtText(text));
  }

  TRect rowBounds(const TForm& form, std::string_view list, int row) override {
    QListWidget* rows = listOf(form, list);
    return toRect(rows->visualItemRect(rows->item(row)));
  }
  std::string rowHint(const TForm& form, std::string_view list, int row) override {
    return toText(listOf(form, list)->item(row)->toolTip());
  }
  std::vector<std::uint32_t> rowEndPixels(const TForm& form, std::string_view list,
                                          int row) override {
    QListWidget* rows = listOf(form, list);
    QRect rect = rows->visualItemRect(rows->item(row));
    QImage shown = rows->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage end = shown.copy(rect.adjusted(rect.width() / 2, 0, 0, 0));
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < end.height(); ++y) {
      for (int x = 0; x < end.width(); ++x) pixels.push_back(end.pixel(x, y));
    }
    return pixels;
  }
  bool scrollBarShown(const TForm& form, std::string_view list) override {
    return listOf(form, list)->verticalScrollBar()->isVisible();
  }
  int topRow(const TForm& form, std::string_view list) override {
    return listOf(form, list)->indexAt(QPoint(1, 1)).row();
  }
  std::unique_ptr<PaintWatch> watchPaints(const TForm& form, std::string_view list) override {
    return std::make_unique<QtPaintWatch>(listOf(form, list));
  }

  std::string focused(const TForm& form) override {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !widgetOf(form)->isAncestorOf(focus)) return "";
    return toText(focus->objectName());
  }
  void setFocus(const TForm& form, std::string_view name) override {
    widget(form, name)->setFocus();
  }
  void press(Key key) override {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) return;
    auto [code, modifiers] = qtKey(key);
    QTest::keyClick(target, code, modifiers);
  }
  void type(std::string_view letters) override {
    if (QWidget* target = QApplication::focusWidget()) {
      QTest::keyClicks(target, QString::fromUtf8(letters.data(), qsizetype(letters.size())));
    }
  }
  void click(const TForm& form, std::string_view name) override {
    qobject_cast<QAbstractButton*>(widget(form, name))->click();
  }

  bool dialogAddsExtension() override { return true; }
  bool listComparesNumbers() override { return true; }
  std::unique_ptr<PendingAnswers> answer(std::vector<ModalReply> answers,
                                         std::chrono::milliseconds patience) override {
    std::vector<ModalAnswer::Answer> calls;
    for (ModalReply& answer : answers) {
      calls.push_back([answer](QWidget* modal) { std::visit(Answering{modal}, answer); });
    }
    return std::make_unique<QtPendingAnswers>(std::move(calls), patience);
  }

  std::unique_ptr<Fifo> fifo() override {
    auto fifo = std::make_unique<PosixFifo>();
    if (!fifo->made()) return nullptr;
    return fifo;
  }
  // POSIX has no lock that another program must respect.
  std::shared_ptr<void> holdExclusively(const std::filesystem::path&) override { return {}; }
  std::vector<OutputSpoiler> outputSpoilers() override { return {}; }

 private:
  static QWidget* widget(const TForm& form, std::string_view name) {
    QWidget* window = widgetOf(form);
    if (name == form.settings().name) return window;
    QWidget* found =
        window->findChild<QWidget*>(QString::fromUtf8(name.data(), qsizetype(name.size())));
    if (!found) throw std::runtime_error("no control named " + std::string(name));
    return found;
  }
  static QListWidget* listOf(const TForm& form, std::string_view name) {
    return qobject_cast<QListWidget*>(widget(form, name));
  }
  static std::pair<Qt::Key, Qt::KeyboardModifiers> qtKey(Key key) {
    switch (key) {
      case Key::tab:
        return {Qt::Key_Tab, Qt::NoModifier};
      case Key::backTab:
        return {Qt::Key_Backtab, Qt::ShiftModifier};
      case Key::enter:
        return {Qt::Key_Return, Qt::NoModifier};
      case Key::keypadEnter:
        return {Qt::Key_Enter, Qt::KeypadModifier};
      case Key::escape:
        return {Qt::Key_Escape, Qt::NoModifier};
      case Key::space:
        return {Qt::Key_Space, Qt::NoModifier};
      case Key::altF4:
        return {Qt::Key_F4, Qt::AltModifier};
    }
    return {Qt::Key_unknown, Qt::NoModifier};
  }
};

}  // namespace
}  // namespace vostrel::test::qt

namespace vostrel::test {

std::unique_ptr<WindowDriver> makeDriver() { return std::make_unique<qt::QtDriver>(); }

}  // namespace vostrel::test
