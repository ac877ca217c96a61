#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "support/files.h"
#include "ui/Main.h"
#include "ui/toolkit/Exceptions.h"
#include "ui/toolkit/TApplication.h"
#include "ui/toolkit/TButton.h"
#include "ui/toolkit/TLabel.h"
#include "ui/toolkit/TListBox.h"
#include "ui/toolkit/TMemo.h"

using vostrel::test::amaFile;
using vostrel::test::Bytes;
using vostrel::test::records;

namespace {

// Calls answer with the next modal window, from inside the event loop that shows it.
// A watchdog rejects whatever is still open after a few seconds, so no test hangs.
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        poll_.stop();
        seen_ = true;
        answer_(modal);
      }
    });
    poll_.start();
    watchdog_.setSingleShot(true);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      timedOut_ = true;
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
    });
    watchdog_.start(5000);
  }
  bool seen() const { return seen_; }
  bool timedOut() const { return timedOut_; }

 private:
  std::function<void(QWidget*)> answer_;
  QTimer poll_;
  QTimer watchdog_;
  bool seen_ = false;
  bool timedOut_ = false;
};

// Chooses names (relative to dir) in the open dialog as a user would type them.
std::function<void(QWidget*)> choose(const QString& dir, const QStringList& names) {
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

std::function<void(QWidget*)> dismiss() {
  return [](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); };
}

QString qstr(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void formSettings();
  void controlPlaces_data();
  void controlPlaces();
  void texts();
  void tabOrderAndFirstFocus();
  void returnAndEnterPressButton_data();
  void returnAndEnterPressButton();
  void escape_data();
  void escape();

  void wholeRun();
  void listGrowsBeforeEachFile();
  void dismissingChangesNothing();
  void typedNameTakesDefaultExtension();
  void secondOpeningStartsAtFirstPath();
  void outputNotCreated();
  void unreadPathMarked();
  void manyPathsGetScrollBar();

  void exceptionBox_data();
  void exceptionBox();
  void startUpFailure();

 private:
  template <class T>
  T* child(const char* name) {
    return form->findChild<T*>(name);
  }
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
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  QApplication::setActiveWindow(form.get());
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void MainWindowTest::cleanup() {
  form.reset();
  dir.reset();
  QDir::setCurrent(startDir);
}

void MainWindowTest::selectFiles(std::function<void(QWidget*)> answer) {
  ModalAnswer modal(std::move(answer));
  child<TButton>("btnSelectFiles")->click();
  QVERIFY(modal.seen());
  QVERIFY(!modal.timedOut());
}

QStringList MainWindowTest::listLines() {
  QStringList lines;
  auto* list = child<TListBox>("lbFileNames");
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

void MainWindowTest::formSettings() {
  QCOMPARE(form->windowTitle(), QString("Vostrel for S-12 v1.01"));
  QCOMPARE(form->objectName(), QString("frmMain"));
  QCOMPARE(form->pos(), QPoint(310, 107));
  QCOMPARE(form->frameGeometry().size(), QSize(287, 451));
  Qt::WindowFlags flags = form->windowFlags();
  QVERIFY(flags & Qt::WindowMinimizeButtonHint);
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QCOMPARE(form->palette().color(QPalette::Window), systemColor(clBtnFace));
  QCOMPARE(QFontInfo(form->font()).family(), QString("Liberation Sans"));
  QCOMPARE(form->font().pixelSize(), 11);

  // Resizing moves nothing.
  QRect before = child<TButton>("btnClose")->geometry();
  form->resize(400, 600);
  QCOMPARE(child<TButton>("btnClose")->geometry(), before);
}

void MainWindowTest::controlPlaces_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::newRow("btnSelectFiles") << "btnSelectFiles" << QRect(8, 32, 75, 25);
  QTest::newRow("lbFileNames") << "lbFileNames" << QRect(8, 96, 257, 169);
  QTest::newRow("btnClose") << "btnClose" << QRect(216, 296, 51, 25);
  QTest::newRow("Memo1") << "Memo1" << QRect(88, 8, 185, 73);
  QTest::newRow("Memo2") << "Memo2" << QRect(8, 272, 201, 97);
}

void MainWindowTest::controlPlaces() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  auto* widget = form->findChild<QWidget*>(name);
  QVERIFY(widget);
  QCOMPARE(widget->geometry(), geometry);
}

void MainWindowTest::texts() {
  QCOMPARE(child<TButton>("btnSelectFiles")->text(), QString("Выбрать"));
  QCOMPARE(child<TButton>("btnClose")->text(), QString("Закрыть"));
  QVERIFY(child<TButton>("btnClose")->cancel());
  auto* label1 = child<TLabel>("Label1");
  QCOMPARE(label1->text(), QString("Обработанные файлы:"));
  QCOMPARE(label1->pos(), QPoint(8, 80));
  QCOMPARE(label1->width(), label1->fontMetrics().horizontalAdvance(label1->text()));
  QCOMPARE(child<TLabel>("lblRezult")->text(), QString());
  QCOMPARE(child<TLabel>("lblRezult")->pos(), QPoint(11, 272));
  QCOMPARE(child<TLabel>("Label2")->text(), QString("Автор: команда Vostrel"));
  QCOMPARE(child<TLabel>("Label2")->pos(), QPoint(80, 376));
  QVERIFY(child<TLabel>("Label2")->isVisible());
  QVERIFY(!child<TLabel>("Label3")->isVisible());  // no e-mail address given
  QVERIFY(!child<TLabel>("Label4")->isVisible());  // no web address given
  QCOMPARE(child<TListBox>("lbFileNames")->count(), 0);

  QCOMPARE(child<TMemo>("Memo1")->lines(),
           QStringList({"Выберите все АМА-файлы (через", "CTRL+ или SHIFT+), из которых",
                        "нужно сформировать файл 800. ", "Процесс обработки будет отобра-",
                        "жаться в окне \"Обработанные ", "файлы\".", " ", " "}));
  QStringList memo2 = child<TMemo>("Memo2")->lines();
  QCOMPARE(memo2,
           QStringList({"Программа помогает восстановить ", "тарификационные данные S-12, если",
                        "оператор в процессе снятия тарифи-", "кационных данных ошибся и два ра-",
                        "за подряд дал команду \u0421RN:164 c", "опцией ACTIVATE. Подробнее см.",
                        "файл README.TXT", " "}));
  QCOMPARE(memo2[4].back(), QChar(u'c'));  // Latin, as the command is spelt
  QCOMPARE(child<TMemo>("Memo1")->palette().color(QPalette::Base), systemColor(clScrollBar));
  QCOMPARE(child<TMemo>("Memo2")->palette().color(QPalette::Base), systemColor(clActiveBorder));
  QVERIFY(child<TMemo>("Memo1")->centered());

  // The result line stands in front of the description it is drawn on.
  QWidgetList children;
  for (QObject* o : form->children()) {
    if (auto* w = qobject_cast<QWidget*>(o)) children << w;
  }
  QVERIFY(children.indexOf(child<TLabel>("lblRezult")) > children.indexOf(child<TMemo>("Memo2")));
}

void MainWindowTest::tabOrderAndFirstFocus() {
  QCOMPARE(QApplication::focusWidget(), child<QWidget>("btnSelectFiles"));
  QStringList order;
  for (int i = 0; i < 5; ++i) {
    order << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  QCOMPARE(order, QStringList({"btnSelectFiles", "lbFileNames", "btnClose", "Memo1", "Memo2"}));
  QCOMPARE(QApplication::focusWidget()->objectName(), QString("btnSelectFiles"));
}

void MainWindowTest::returnAndEnterPressButton_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Return") << int(Qt::Key_Return);
  QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void MainWindowTest::returnAndEnterPressButton() {
  QFETCH(int, key);
  ModalAnswer modal(dismiss());
  QTest::keyClick(child<QWidget>("btnSelectFiles"), Qt::Key(key));
  QVERIFY(modal.seen());
}

void MainWindowTest::escape_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<bool>("closes");
  QTest::newRow("btnSelectFiles") << "btnSelectFiles" << true;
  QTest::newRow("lbFileNames") << "lbFileNames" << true;
  QTest::newRow("btnClose") << "btnClose" << true;
  QTest::newRow("Memo1") << "Memo1" << false;
  QTest::newRow("Memo2") << "Memo2" << false;
}

void MainWindowTest::escape() {
  QFETCH(QString, focus);
  QFETCH(bool, closes);
  auto* widget = form->findChild<QWidget*>(focus);
  widget->setFocus();
  QCOMPARE(QApplication::focusWidget(), widget);
  QTest::keyClick(widget, Qt::Key_Escape);
  QCOMPARE(form->isVisible(), !closes);
}

void MainWindowTest::wholeRun() {
  vostrel::test::writeFile(*dir / "a.fil", amaFile(records(20)));
  vostrel::test::writeFile(*dir / "b.fil", amaFile(records(20, 100)));
  selectFiles(choose(qstr(dir->path()), {"b.fil", "a.fil"}));

  QCOMPARE(listLines(), QStringList({QDir::toNativeSeparators(qstr(*dir / "b.fil")),
                                     QDir::toNativeSeparators(qstr(*dir / "a.fil"))}));
  QCOMPARE(child<TLabel>("lblRezult")->text(), QString("Обработано блоков: 2"));
  QCOMPARE(QDir::currentPath(), qstr(dir->path()));
  auto expected = records(20, 100);
  auto more = records(20);
  expected.insert(expected.end(), more.begin(), more.end());
  QVERIFY(vostrel::test::sameBytes(vostrel::test::readFile(*dir / "800.fil"),
                                   vostrel::test::expectedOutput(expected)));
  QCOMPARE(child<TLabel>("lblRezult")->width(),
           child<TLabel>("lblRezult")->fontMetrics().horizontalAdvance("Обработано блоков: 2"));

  if (QString shot = qEnvironmentVariable("VOSTREL_SCREENSHOT"); !shot.isEmpty()) {
    QVERIFY(form->grab().save(shot));
  }
}

// The run does not return to the event loop: the list must paint each new line itself,
// before the file is taken up. A pipe among the files holds the run in open() until a
// second thread writes it; meanwhile that thread reads what the list last painted.
void MainWindowTest::listGrowsBeforeEachFile() {
  vostrel::test::writeFile(*dir / "a.fil", amaFile(records(2)));
  vostrel::test::writeFile(*dir / "c.fil", amaFile(records(2)));
  auto pipe = *dir / "b.fil";
  QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);

  auto* list = child<TListBox>("lbFileNames");
  std::atomic<int> paintedRows{-1};
  struct PaintSpy : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) onPaint();
      return false;
    }
  } spy;
  // A row counts once it has its place: a list that paints before laying out shows nothing.
  spy.onPaint = [&] {
    int rows = 0;
    while (rows < list->count() && list->visualItemRect(list->item(rows)).height() == 13) ++rows;
    paintedRows = rows;
  };
  list->viewport()->installEventFilter(&spy);

  std::atomic<int> rowsWhenPipeOpened{-1};
  std::thread feeder([&] {
    int fd = ::open(pipe.c_str(), O_WRONLY);  // returns once the run has opened the pipe
    rowsWhenPipeOpened = paintedRows.load();
    Bytes bytes = amaFile(records(1, 50));
    if (::write(fd, bytes.data(), bytes.size()) < 0) rowsWhenPipeOpened = -2;
    ::close(fd);
  });
  selectFiles(choose(qstr(dir->path()), {"a.fil", "b.fil", "c.fil"}));
  feeder.join();
  QCOMPARE(rowsWhenPipeOpened.load(), 2);
  QCOMPARE(listLines().size(), 3);
  QCOMPARE(child<TLabel>("lblRezult")->text(), QString("Обработано блоков: 1"));
}

void MainWindowTest::dismissingChangesNothing() {
  vostrel::test::writeFile(*dir / "a.fil", amaFile(records(3)));
  selectFiles(choose(qstr(dir->path()), {"a.fil"}));
  QStringList lines = listLines();
  selectFiles(dismiss());
  QCOMPARE(listLines(), lines);
  QCOMPARE(child<TLabel>("lblRezult")->text(), QString("Обработано блоков: 1"));
}

void MainWindowTest::typedNameTakesDefaultExtension() {
  vostrel::test::writeFile(*dir / "a.fil", amaFile(records(3)));
  selectFiles(choose(qstr(dir->path()), {"a"}));
  QCOMPARE(listLines(), QStringList({QDir::toNativeSeparators(qstr(*dir / "a.fil"))}));
}

void MainWindowTest::secondOpeningStartsAtFirstPath() {
  vostrel::test::writeFile(*dir / "a.fil", amaFile(records(3)));
  vostrel::test::writeFile(*dir / "b.fil", amaFile(records(3)));
  selectFiles(choose(qstr(dir->path()), {"b.fil", "a.fil"}));
  QString initialName;
  QString initialDir;
  selectFiles([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    initialName = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
    initialDir = dialog->directory().absolutePath();
    dialog->reject();
  });
  QCOMPARE(initialName, QString("b.fil"));
  QCOMPARE(initialDir, qstr(dir->path()));
}

void MainWindowTest::outputNotCreated() {
  vostrel::test::writeFile(*dir / "a.fil", amaFile(records(3)));
  selectFiles(choose(qstr(dir->path()), {"a.fil"}));
  std::filesystem::remove(*dir / "800.fil");
  std::filesystem::create_directory(*dir / "800.fil");
  selectFiles(choose(qstr(dir->path()), {"a.fil"}));
  QCOMPARE(listLines(), QStringList());
  QCOMPARE(child<TLabel>("lblRezult")->text(), QString("Не удалось создать файл 800.fil"));
  QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void MainWindowTest::unreadPathMarked() {
  vostrel::test::writeFile(*dir / "a.fil", amaFile(records(3)));
  vostrel::test::writeFile(*dir / "800.fil", amaFile(records(40)));
  selectFiles(choose(qstr(dir->path()), {"800.fil", "a.fil"}));
  QString output = QDir::toNativeSeparators(qstr(*dir / "800.fil"));
  QCOMPARE(listLines(),
           QStringList({"Пропущен: " + output, QDir::toNativeSeparators(qstr(*dir / "a.fil"))}));
  QCOMPARE(child<TListBox>("lbFileNames")->item(0)->toolTip(),
           QString("это создаваемый файл 800.fil"));
  QCOMPARE(child<TLabel>("lblRezult")->text(), QString("Обработано блоков: 1"));
}

void MainWindowTest::manyPathsGetScrollBar() {
  QStringList names;
  for (int i = 0; i < 30; ++i) {
    QString name = QString("f%1.fil").arg(i, 2, 10, QChar('0'));
    vostrel::test::writeFile(*dir / name.toStdString(), amaFile(records(1, i)));
    names << name;
  }
  selectFiles(choose(qstr(dir->path()), names));
  auto* list = child<TListBox>("lbFileNames");
  QCOMPARE(list->count(), 30);
  QVERIFY(list->verticalScrollBar()->isVisible());
  QCOMPARE(list->verticalScrollBar()->value(), 0);  // does not follow the new lines
  QCOMPARE(list->visualItemRect(list->item(1)).top() - list->visualItemRect(list->item(0)).top(),
           13);
}

void MainWindowTest::exceptionBox_data() {
  QTest::addColumn<bool>("abort");
  QTest::addColumn<bool>("throughNotify");
  QTest::newRow("from a handler") << false << false;
  QTest::newRow("from an event") << false << true;
  QTest::newRow("EAbort is silent") << true << false;
}

void MainWindowTest::exceptionBox() {
  QFETCH(bool, abort);
  QFETCH(bool, throughNotify);
  struct Thrower : TButton {
    bool abort = false;
    void keyPressEvent(QKeyEvent*) override {
      if (abort) throw EAbort();
      throw Exception("Сбой в обработчике");
    }
  };
  Thrower button;
  button.abort = abort;
  QObject::connect(&button, &TButton::clicked, [&] {
    guarded([&] {
      if (button.abort) throw EAbort();
      throw Exception("Сбой в обработчике");
    });
  });

  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  ModalAnswer modal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    QVERIFY(box);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    box->button(QMessageBox::Ok)->click();
  });
  if (throughNotify) {
    QTest::keyClick(&button, Qt::Key_A);
  } else {
    button.click();
  }
  if (abort) {
    QVERIFY(!modal.seen());
    return;
  }
  QVERIFY(modal.seen());
  QCOMPARE(title, Application->Title());
  QCOMPARE(title, QString("ui_tests"));
  QCOMPARE(text, QString("Сбой в обработчике"));
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void MainWindowTest::startUpFailure() {
  QString text;
  ModalAnswer modal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    QVERIFY(box);
    text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  int status = Application->Start([] { throw Exception("Форма не прочитана"); });
  QCOMPARE(status, 1);
  QVERIFY(modal.seen());
  QCOMPARE(text, QString("Форма не прочитана"));
}

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  TApplication application(argc, argv);
  Application->Initialize();
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
