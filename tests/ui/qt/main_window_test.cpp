// What only the Qt toolkit has: flags, palette and fonts, scaling, Qt's own dialog and
// its language, pixels on an X screen. The window's behaviour, the same on every
// toolkit, is in ../main_window_behaviour_test.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "conversion/conversion_run.h"
#include "messages/texts.h"
#include "messages/window_texts.h"
#include "qt/driver.h"
#include "support/files.h"
#include "ui/Guide.h"
#include "ui/Main.h"
#include "ui/toolkit/TApplication.h"
#include "ui/toolkit/qt/Native.h"

#ifdef VOSTREL_XCB
#include <xcb/xcb.h>
#endif

using vostrel::test::amaFile;
using vostrel::test::Bytes;
using vostrel::test::records;
using vostrel::test::qt::choose;
using vostrel::test::qt::dismiss;
using vostrel::test::qt::ModalAnswer;

namespace {

QString qstr(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A row's own way of doing what its test then checks, carried in the row.
using Step = std::function<void()>;
using AddLine = std::function<void(const char* text)>;

const QString kLongResult = "Обработано блоков: 123456";

#ifdef VOSTREL_XCB
// The pixels that the X server shows in rect of the screen, read over a connection of
// its own, so that any thread may ask while the window's thread is busy.
QImage screenPixels(const QRect& rect) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return {};
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  auto cookie =
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(rect.x()),
                    static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                    static_cast<uint16_t>(rect.height()), ~0u);
  QImage image;
  if (xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr)) {
    if (reply->depth == 24) {
      image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), rect.width() * 4,
                     QImage::Format_RGB32)
                  .copy();
    }
    std::free(reply);
  }
  xcb_disconnect(connection);
  return image;
}
#endif

}  // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(AddLine)

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void formSettings();
  void notMaximized();
  void placedWhateverCallShowsIt_data();
  void placedWhateverCallShowsIt();
  void looks();
  void memoLinesWhole();
  void resultLinesFit();
  void labelFitsTextWhateverSetsIt_data();
  void labelFitsTextWhateverSetsIt();

  void windowWholeBeforeFirstFile();
  void paintsDuringALongFile();
  void lineHeightWhateverCallAddsIt_data();
  void lineHeightWhateverCallAddsIt();
  void refusalIsRussian();
  void boxEditedOverAWholeSelection();
  void dialogIsRussian();
  void dialogStoresNoSettings();
  void dialogFileModelIsRussian();

  void guideFoundBesideOrInstalled();
  void guideOpensWithTheDesktopsViewer_data();
  void guideOpensWithTheDesktopsViewer();
  void guideNotOpenedSaysWhy_data();
  void guideNotOpenedSaysWhy();

 private:
  template <class T>
  T* child(const QString& name) {
    return window()->findChild<T*>(name);
  }
  QWidget* window() { return widgetOf(*form); }
  QListWidget* list() { return child<QListWidget>("lbFileNames"); }
  QString rezult() { return child<QLabel>("lblRezult")->text(); }
  // Presses btnSelectFiles and lets answer deal with the dialog.
  void selectFiles(std::function<void(QWidget*)> answer);
  QStringList listLines();

  std::unique_ptr<TfrmMain> form;
  std::unique_ptr<vostrel::test::TempDir> dir;
  QString startDir;
};

void MainWindowTest::init() {
  startDir = QDir::currentPath();
  dir = std::make_unique<vostrel::test::TempDir>();
  form = std::make_unique<TfrmMain>();
  form->Show();
  QVERIFY(QTest::qWaitForWindowExposed(window()));
  window()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window()));
}

void MainWindowTest::cleanup() {
  form.reset();
  dir.reset();
  QDir::setCurrent(startDir);
}

void MainWindowTest::selectFiles(std::function<void(QWidget*)> answer) {
  ModalAnswer modal(std::move(answer));
  child<QPushButton>("btnSelectFiles")->click();
  QVERIFY(modal.seen());
  QVERIFY(!modal.timedOut());
}

QStringList MainWindowTest::listLines() {
  QStringList lines;
  for (int i = 0; i < list()->count(); ++i) lines << list()->item(i)->text();
  return lines;
}

void MainWindowTest::formSettings() {
  QCOMPARE(window()->windowTitle(), QString("Vostrel for S-12 v1.01"));
  QCOMPARE(form->caption(), TText("Vostrel for S-12 v1.01"));
  QCOMPARE(window()->objectName(), QString("frmMain"));
  // A window manager frames the window a moment after it is shown.
  QTRY_COMPARE(window()->frameGeometry(), QRect(310, 107, 287, 451));
  QCOMPARE(form->bounds(), (TRect{310, 107, 287, 451}));
  Qt::WindowFlags flags = window()->windowFlags();
  QVERIFY(flags & Qt::WindowMinimizeButtonHint);
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QCOMPARE(window()->palette().color(QPalette::Window), systemColor(clBtnFace));
  QCOMPARE(QFontInfo(window()->font()).family(), QString("Liberation Sans"));
  QCOMPARE(window()->font().pixelSize(), 11);
  QCOMPARE(window()->windowIcon().availableSizes(), QList<QSize>({QSize(32, 32)}));

  // Resizing moves nothing.
  QRect before = child<QWidget>("btnClose")->geometry();
  window()->resize(400, 600);
  QCOMPARE(child<QWidget>("btnClose")->geometry(), before);
}

// Without a maximize box the window stays as it is when the window manager, or anyone,
// maximizes it.
void MainWindowTest::notMaximized() {
  window()->showMaximized();
  QTRY_VERIFY(!window()->isMaximized());
  QTRY_COMPARE(window()->frameGeometry(), QRect(310, 107, 287, 451));
}

// However the window is shown, it opens at its place with its outer size, the focus on
// the first control in tab order.
void MainWindowTest::placedWhateverCallShowsIt_data() {
  QTest::addColumn<Step>("show");
  QTest::newRow("TForm::Show") << Step([this] { form->Show(); });
  QTest::newRow("QWidget::show") << Step([this] { window()->show(); });
  QTest::newRow("QWidget::setVisible") << Step([this] { window()->setVisible(true); });
  QTest::newRow("QWidget::showNormal") << Step([this] { window()->showNormal(); });
}

void MainWindowTest::placedWhateverCallShowsIt() {
  QFETCH(Step, show);
  form.reset();
  form = std::make_unique<TfrmMain>();
  show();
  QVERIFY(QTest::qWaitForWindowExposed(window()));
  QTRY_COMPARE(window()->frameGeometry(), QRect(310, 107, 287, 451));
  QCOMPARE(window()->focusWidget(), child<QWidget>("btnSelectFiles"));
  QVERIFY(form->btnSelectFiles->focused() || !window()->isActiveWindow());
}

// The texts and places are the behaviour suite's; here, how the controls look on Qt.
void MainWindowTest::looks() {
  auto* label1 = child<QLabel>("Label1");
  // Liberation Sans stands in for MS Sans Serif: its text is 118 × 12, not 115 × 13.
  QFontMetrics metrics = label1->fontMetrics();
  QCOMPARE(label1->geometry(),
           QRect(8, 80, metrics.horizontalAdvance(label1->text()), metrics.height()));
  for (const char* name : {"Label1", "lblRezult", "Label2", "Label3", "Label4"}) {
    auto* label = child<QLabel>(name);
    QVERIFY(label->autoFillBackground());  // over Memo2, the result line hides what is behind
    QCOMPARE(label->palette().color(label->backgroundRole()), systemColor(clBtnFace));
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
  }
  for (auto [name, color] : {std::pair{"Memo1", clScrollBar}, std::pair{"Memo2", clActiveBorder}}) {
    auto* memo = child<QTextEdit>(name);
    QCOMPARE(memo->palette().color(QPalette::Base), systemColor(color));
    QCOMPARE(memo->frameShape(), QFrame::NoFrame);
    QCOMPARE(memo->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    QCOMPARE(memo->lineWrapMode(), QTextEdit::WidgetWidth);
    QVERIFY(!memo->isReadOnly());
  }
  QCOMPARE(list()->palette().color(QPalette::Base), systemColor(clWindow));
  QCOMPARE(list()->selectionMode(), QAbstractItemView::SingleSelection);
  QVERIFY(!list()->isSortingEnabled());
  QCOMPARE(list()->frameShadow(), QFrame::Sunken);
  QCOMPARE(list()->textElideMode(), Qt::ElideMiddle);

  // The result line stands in front of the description it is drawn on.
  QWidgetList children;
  for (QObject* o : window()->children()) {
    if (auto* w = qobject_cast<QWidget*>(o)) children << w;
  }
  QVERIFY(children.indexOf(child<QLabel>("lblRezult")) > children.indexOf(child<QWidget>("Memo2")));
}

// Every stored line of a memo that holds text is shown whole, wrapped or not: its last
// line ends above the viewport's bottom edge. ui_tests_scaled runs this at 1.25 and 1.5.
void MainWindowTest::memoLinesWhole() {
  for (const char* name : {"Memo1", "Memo2"}) {
    auto* memo = child<QTextEdit>(name);
    QTextBlock last = memo->document()->lastBlock();
    while (last.isValid() && last.text().trimmed().isEmpty()) last = last.previous();
    QVERIFY(last.isValid());
    QTextCursor end(last);
    end.movePosition(QTextCursor::EndOfBlock);
    QRect shown = memo->cursorRect(end);  // in the viewport, as tall as the line
    QVERIFY2(shown.bottom() < memo->viewport()->height(),
             qPrintable(QString("%1: last text line ends at %2 of %3")
                            .arg(name)
                            .arg(shown.bottom())
                            .arg(memo->viewport()->height())));
    QCOMPARE(memo->verticalScrollBar()->value(), 0);
  }
}

// Every line the result may show, in the label's font, ends inside the form: the label
// stands on the form's bottom part with nothing to wrap to. ui_tests_scaled runs this at
// 1.25 and 1.5.
void MainWindowTest::resultLinesFit() {
  auto* label = child<QLabel>("lblRezult");
  const int room = window()->width() - label->x();
  // The largest count an 800.fil below 2 GB can have.
  std::vector<std::string> lines = {vostrel::text::resultLine(1'048'575)};
  for (int value = 1; value < vostrel::kRunStatusCount; ++value) {
    lines.emplace_back(vostrel::text::failureLine(static_cast<vostrel::RunStatus>(value)));
  }
  for (const auto& line : lines) {
    const int width = label->fontMetrics().horizontalAdvance(QString::fromStdString(line));
    QVERIFY2(
        width <= room,
        qPrintable(
            QString("%1: %2 px of %3").arg(QString::fromStdString(line)).arg(width).arg(room)));
  }
}

// A label takes the size of its text however the text or its font changes.
void MainWindowTest::labelFitsTextWhateverSetsIt_data() {
  QTest::addColumn<Step>("setText");
  QTest::newRow("TLabel::setCaption")
      << Step([this] { form->lblRezult->setCaption(kLongResult.toStdString()); });
  QTest::newRow("QLabel::setText")
      << Step([this] { child<QLabel>("lblRezult")->setText(kLongResult); });
  QTest::newRow("a larger font") << Step([this] {
    form->lblRezult->setCaption(kLongResult.toStdString());
    auto* label = child<QLabel>("lblRezult");
    QFont font = label->font();
    font.setPixelSize(20);
    label->setFont(font);
  });
  QTest::newRow("set while hidden") << Step([this] {
    auto* label = child<QLabel>("lblRezult");
    label->hide();
    form->lblRezult->setCaption(kLongResult.toStdString());
    label->show();
  });
}

void MainWindowTest::labelFitsTextWhateverSetsIt() {
  QFETCH(Step, setText);
  auto* label = child<QLabel>("lblRezult");
  const QString& text = kLongResult;
  setText();
  // With text, the result line is at least as wide as Memo2's first line behind it.
  QFontMetrics metrics(label->font());
  QCOMPARE(label->size(), QSize(qMax(metrics.horizontalAdvance(text), 198), metrics.height()));
  QCOMPARE(label->pos(), QPoint(11, 272));
  label->setText(QString());
  QCOMPARE(label->width(), 0);
}

// The dialog, closed, must not leave its picture on the window while the run goes on.
// The first file is a pipe that holds the run in open(); meanwhile a second thread reads
// the screen and compares it with the window as it was drawn before the dialog opened.
void MainWindowTest::windowWholeBeforeFirstFile() {
#ifndef VOSTREL_XCB
  QSKIP("reads the screen through X");
#else
  if (QGuiApplication::platformName() != "xcb") QSKIP("needs a real X display");
  auto pipe = *dir / "a.fil";
  QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
  QTest::qWait(200);  // no pending paint of the window's own
  const QImage before = window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect client(window()->mapToGlobal(QPoint(0, 0)), window()->size());

  QImage during;
  std::thread feeder([&] {
    int fd = ::open(pipe.c_str(), O_WRONLY);  // returns once the run has opened the pipe
    during = screenPixels(client);
    Bytes bytes = amaFile(records(1));
    if (::write(fd, bytes.data(), bytes.size()) < 0) during = QImage();
    ::close(fd);
  });
  const QRect frame = window()->frameGeometry();
  selectFiles([&](QWidget* modal) {
    // The dialog covers the whole window, and is drawn, before it closes.
    modal->setGeometry(frame.adjusted(-40, -40, 40, 40));
    QTest::qWait(300);
    choose(qstr(dir->path()), {"a.fil"})(modal);
  });
  feeder.join();
  QCOMPARE(rezult(), QString("Обработано блоков: 1"));
  QVERIFY(!during.isNull());
  for (const char* name : {"Memo1", "Label1", "Memo2", "Label2", "btnClose"}) {
    QRect rect = child<QWidget>(name)->geometry();
    if (QString(name) == "Memo2") rect.setTop(rect.top() + 13);  // below the result line
    QVERIFY2(during.copy(rect) == before.copy(rect), name);
  }
#endif
}

#ifdef VOSTREL_XCB
// Covers rect of the screen with a white window of its own for a moment, over a
// connection of its own: what it covered is then exposed, for its owner to paint again.
void coverAndUncover(const QRect& rect) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  xcb_window_t cover = xcb_generate_id(connection);
  uint32_t values[] = {screen->white_pixel, 1};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, cover, screen->root,
                    static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                    static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(connection, cover);
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  xcb_destroy_window(connection, cover);
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_disconnect(connection);
}
#endif

// Inside a long file the run ticks, and the window handles what waits but input: the
// list, uncovered while the run reads b.fil, a FIFO, shows its rows again on the screen
// before the file ends.
void MainWindowTest::paintsDuringALongFile() {
#ifndef VOSTREL_XCB
  QSKIP("reads the screen through X");
#else
  if (QGuiApplication::platformName() != "xcb") QSKIP("needs a real X display");
  vostrel::test::writeFile(*dir / "a.fil", amaFile(records(2)));
  auto pipe = *dir / "b.fil";
  QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
  // b.fil's row on the screen, measured here: the window's thread is busy later.
  const QRect row(list()->viewport()->mapToGlobal(QPoint(0, 13)),
                  QSize(list()->viewport()->width(), 13));
  std::atomic<bool> inkAfter{false};
  std::thread feeder([&] {
    int fd = ::open(pipe.c_str(), O_WRONLY);
    auto write = [fd](const Bytes& bytes) { return ::write(fd, bytes.data(), bytes.size()) >= 0; };
    Bytes whole = amaFile(records(3 * vostrel::kProgressRecords, 7));
    auto half = static_cast<long>(64 + 62 * (vostrel::kProgressRecords / 2));
    write(Bytes(whole.begin(), whole.begin() + half));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // held in b.fil
    coverAndUncover(row);
    write(Bytes(whole.begin() + half, whole.end() - 62));
    bool ink = false;
    for (int i = 0; i < 50 && !ink; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      QImage shown = screenPixels(row);
      for (int y = 0; y < shown.height() && !ink; ++y) {
        for (int x = 0; x < shown.width() && !ink; ++x) ink = qGray(shown.pixel(x, y)) < 100;
      }
    }
    inkAfter = ink;
    write(Bytes(whole.end() - 62, whole.end()));
    ::close(fd);
  });
  selectFiles(choose(qstr(dir->path()), {"a.fil", "b.fil"}));
  feeder.join();
  QVERIFY(inkAfter);
  QCOMPARE(listLines().size(), 2);
#endif
}

// However a line is added, it has the list's designed line height.
void MainWindowTest::lineHeightWhateverCallAddsIt_data() {
  QTest::addColumn<AddLine>("add");
  QTest::newRow("TListBox::addLine")
      << AddLine([this](const char* text) { form->lbFileNames->addLine(text); });
  QTest::newRow("QListWidget::addItem")
      << AddLine([this](const char* text) { list()->addItem(text); });
  QTest::newRow("QListWidget::insertItem")
      << AddLine([this](const char* text) { list()->insertItem(list()->count(), text); });
  QTest::newRow("new QListWidgetItem")
      << AddLine([this](const char* text) { new QListWidgetItem(text, list()); });
}

void MainWindowTest::lineHeightWhateverCallAddsIt() {
  QFETCH(AddLine, add);
  // Liberation Sans at 11 pixels happens to give Qt's own line 13 pixels; a taller font
  // shows whose height the lines have.
  QFont font = list()->font();
  font.setPixelSize(16);
  list()->setFont(font);
  for (const char* text : {"first", "second"}) add(text);
  form->lbFileNames->repaintNow();
  QCOMPARE(form->lbFileNames->lineCount(), std::size_t{2});
  QCOMPARE(form->lbFileNames->line(1), TText("second"));
  for (int row = 0; row < 2; ++row) {
    QRect rect = list()->visualItemRect(list()->item(row));
    QCOMPARE(rect.height(), 13);
    QCOMPARE(rect.top(), row * 13);
    QCOMPARE(rect.width(), list()->viewport()->width());  // a row's end is the list's
  }
}

// The dialog's refusal of a name of no existing file is Russian, whatever Qt's catalogue
// holds, and names the file with the default extension and its folder (the refusal
// itself is the behaviour suite's).
void MainWindowTest::refusalIsRussian() {
  QString refusal;
  bool stayedOpen = false;
  selectFiles([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    dialog->setDirectory(qstr(dir->path()));
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"missing\"");
    // The refusal is a message box of its own, shown and answered inside accept().
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        poll.stop();
        refusal = box->text();
        box->accept();
      }
    });
    poll.start(10);
    QMetaObject::invokeMethod(dialog, "accept");
    stayedOpen = dialog->isVisible();
    dialog->reject();
  });
  QVERIFY(stayedOpen);
  QCOMPARE(refusal, QString::fromStdString(vostrel::text::missingFile(
                        "missing.fil", QDir::toNativeSeparators(qstr(dir->path())).toStdString())));
  QVERIFY2(refusal.contains("нет файла «missing.fil»"), qPrintable(refusal));
}

// With more files selected than the name box holds, a key that edits the box changes
// the selection once: Qt's own dialog took the files beyond the box off one by one,
// weighing the whole selection again at each, and was busy for minutes over 10,000.
void MainWindowTest::boxEditedOverAWholeSelection() {
  constexpr int kFiles = 2600;  // 13 characters a name in the box: 2,520 fit
  for (int i = 0; i < kFiles; ++i) {
    vostrel::test::writeFile(*dir / ("f" + std::to_string(10000 + i) + ".fil"),
                             amaFile(records(1, i)));
  }
  int changes = -1;
  bool boxFull = false;
  selectFiles([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    dialog->setDirectory(qstr(dir->path()));
    auto* view = dialog->findChild<QAbstractItemView*>(
        dialog->viewMode() == QFileDialog::Detail ? "treeView" : "listView");
    auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == kFiles; })) {
      // Selected in the list, which has the focus: the box shows the names it holds.
      view->setFocus();
      QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
      box->setFocus();
      boxFull = box->hasFocus() && box->text().size() == box->maxLength();
      changes = 0;
      QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged,
                       [&] { ++changes; });
      QTest::keyClick(box, Qt::Key_End);
      QTest::keyClick(box, Qt::Key_Backspace);
    }
    dialog->reject();
  });
  QVERIFY(boxFull);
  QCOMPARE(changes, 1);
}

// The window is Russian, and so is Qt's own dialog, whatever the locale (the suite runs
// under LC_ALL=C), with Qt's own file dialog and its settings.
void MainWindowTest::dialogIsRussian() {
  QString lookIn, fileName, accept, reject, filter;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool native = true;
  selectFiles([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog);
    lookIn = dialog->findChild<QLabel*>("lookInLabel")->text();
    fileName = dialog->findChild<QLabel*>("fileNameLabel")->text();
    auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
    accept = box->button(QDialogButtonBox::Open)->text();
    reject = box->button(QDialogButtonBox::Cancel)->text();
    filter = dialog->selectedNameFilter();
    mode = dialog->fileMode();
    native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    QVERIFY(dialog->isSizeGripEnabled());
    QCOMPARE(dialog->defaultSuffix(), QString("fil"));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    dialog->reject();
  });
  QCOMPARE(QLocale::system().name(), QString("C"));
  QCOMPARE(lookIn.remove('&'), QString("Перейти к:"));
  QCOMPARE(fileName.remove('&'), QString("Имя файла:"));
  QCOMPARE(accept.remove('&'), QString("Открыть"));
  QCOMPARE(reject.remove('&'), QString("Отмена"));
  QCOMPARE(filter, QString("*.fil"));
  QCOMPARE(mode, QFileDialog::ExistingFiles);
  QVERIFY(!native);
}

// Under the C locale too, the dialog's columns read Russian and are not cut.
void MainWindowTest::dialogFileModelIsRussian() {
  std::filesystem::create_directory(*dir / "папка");
  vostrel::test::writeFile(*dir / "a.fil", Bytes(3000, 1));
  QString kind, size;
  bool columnsWhole = false;
  selectFiles([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog);
    dialog->setDirectory(qstr(dir->path()));
    auto* view = dialog->findChild<QTreeView*>("treeView");
    QVERIFY(view);
    QAbstractItemModel* model = view->model();
    QModelIndex root = view->rootIndex();
    QTRY_VERIFY(model->rowCount(root) == 2);
    for (int row = 0; row < 2; ++row) {
      QString name = model->index(row, 0, root).data().toString();
      if (name == "папка") kind = model->index(row, 2, root).data().toString();
      if (name == "a.fil") size = model->index(row, 1, root).data().toString();
    }
    QTest::qWait(100);  // the view sizes its columns once it has shown the rows
    columnsWhole = true;
    for (int column = 1; column < model->columnCount(root); ++column) {
      int wanted = view->fontMetrics().horizontalAdvance(
          model->headerData(column, Qt::Horizontal).toString());
      for (int row = 0; row < 2; ++row) {
        wanted = std::max(wanted, view->fontMetrics().horizontalAdvance(
                                      model->index(row, column, root).data().toString()));
      }
      if (view->header()->sectionSize(column) < wanted) columnsWhole = false;
    }
    dialog->reject();
  });
  QCOMPARE(QLocale::system().name(), QString("C"));
  QCOMPARE(kind, QString("Папка"));
  QCOMPARE(size, QString("2,9 КБ"));
  QVERIFY(columnsWhole);
}

// Qt's dialog would keep its history in QtProject.conf; the window stores nothing. The
// suite's configuration folder is empty at its start.
void MainWindowTest::dialogStoresNoSettings() {
  vostrel::test::writeFile(*dir / "a.fil", amaFile(records(3)));
  selectFiles(choose(qstr(dir->path()), {"a.fil"}));
  selectFiles(dismiss());
  QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
  QVERIFY(config.exists());
  QCOMPARE(config.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The desktop's opener as the guide meets it: a stand-in xdg-open first on PATH, which
// notes what it is given, then waits or ends with a status; or none on PATH at all.
class DesktopOpener {
 public:
  // status < 0: no xdg-open; wait: seconds it stays running, as a viewer xdg-open runs
  // in its own place.
  DesktopOpener(const std::filesystem::path& folder, int status, int wait = 0)
      : path_(qgetenv("PATH")), given_(folder / "given") {
    std::filesystem::create_directories(folder);
    if (status >= 0) {
      // Nothing of the suite's is held open by one left running.
      std::string script = "#!/bin/sh\nexec </dev/null >/dev/null 2>&1\nprintf '%s' \"$1\" >'" +
                           given_.string() + "'\n";
      if (wait > 0) script += "/bin/sleep " + std::to_string(wait) + "\n";
      script += "exit " + std::to_string(status) + "\n";
      vostrel::test::writeFile(folder / "xdg-open", Bytes(script.begin(), script.end()));
      std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    }
    qputenv("PATH", QByteArray::fromStdString(folder.string()));
  }
  ~DesktopOpener() { qputenv("PATH", path_); }
  // What it was asked to open, or "" when it never ran.
  std::string given() const {
    std::ifstream in(given_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  QByteArray path_;
  std::filesystem::path given_;
};

// Beside the program (Windows, a build folder) comes first; else where an install puts it.
void MainWindowTest::guideFoundBesideOrInstalled() {
  std::filesystem::path program = *dir / "usr/bin/vostrel";
  QCOMPARE(guidePath(program), *dir / "usr/share/vostrel/README.TXT");
  std::filesystem::create_directories(*dir / "usr/bin");
  vostrel::test::writeFile(*dir / "usr/bin/README.TXT", {});
  QCOMPARE(guidePath(program), *dir / "usr/bin/README.TXT");
}

void MainWindowTest::guideOpensWithTheDesktopsViewer_data() {
  QTest::addColumn<int>("wait");
  QTest::newRow("opener_hands_it_on") << 0;
  // With no service of the desktop's own, xdg-open runs the viewer itself, until it is
  // closed: the guide is open all the same.
  QTest::newRow("viewer_runs_in_the_openers_place") << 10;
}

void MainWindowTest::guideOpensWithTheDesktopsViewer() {
  QFETCH(int, wait);
  std::filesystem::path guide = *dir / "README.TXT";
  vostrel::test::writeFile(guide, {});
  DesktopOpener opener(*dir / "bin", 0, wait);
  ModalAnswer modal(dismiss(), std::chrono::milliseconds(500));
  auto started = std::chrono::steady_clock::now();
  QVERIFY(openGuide(guide, std::chrono::milliseconds(300)));
  QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(5));
  QTest::qWait(600);
  QVERIFY2(!modal.seen(), "a message box came up for a guide that opened");
  QCOMPARE(QString::fromStdString(opener.given()), qstr(guide));
}

void MainWindowTest::guideNotOpenedSaysWhy_data() {
  QTest::addColumn<bool>("guideThere");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("why");
  QTest::addColumn<QString>("whatToDo");
  const QString editor = "в любом текстовом редакторе";
  QTest::newRow("no_viewer_for_text")
      << true << 3 << "на компьютере нет программы для просмотра текстовых файлов" << editor;
  QTest::newRow("no_opener_at_all")
      << true << -1 << "программа xdg-open из пакета xdg-utils" << editor;
  QTest::newRow("opener_failed") << true << 4 << "xdg-open завершилась с кодом 4" << editor;
  QTest::newRow("guide_missing") << false << 0 << "Руководство не найдено"
                                 << "Установите программу заново";
}

// The menu entry's action tells what stands in the way, where the guide is, and what to
// do, in the error box: never nothing at all.
void MainWindowTest::guideNotOpenedSaysWhy() {
  QFETCH(bool, guideThere);
  QFETCH(int, status);
  QFETCH(QString, why);
  QFETCH(QString, whatToDo);
  std::filesystem::path guide = *dir / "README.TXT";
  if (guideThere) vostrel::test::writeFile(guide, {});
  DesktopOpener opener(*dir / "bin", status);
  QString text, title;
  bool critical = false;
  int buttons = 0;
  ModalAnswer modal([&](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    text = box->text();
    title = box->windowTitle();
    critical = box->icon() == QMessageBox::Critical;
    buttons = static_cast<int>(box->buttons().size());
    box->accept();
  });
  QVERIFY(!openGuide(guide, std::chrono::seconds(5)));
  QVERIFY(modal.seen());
  QVERIFY2(text.contains(why) && text.contains(qstr(guide)) && text.contains(whatToDo),
           qPrintable(text));
  QVERIFY(critical);
  QCOMPARE(buttons, 1);
  QCOMPARE(title,
           QString::fromUtf8(vostrel::text::kBoxTitle.data(), vostrel::text::kBoxTitle.size()));
}

int main(int argc, char** argv) {
  // Whatever Qt would store lands here, where the suite can look for it.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  TApplication application(argc, argv, applicationSettings());
  Application->Initialize();
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
