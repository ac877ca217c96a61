#include "ui/toolkit/TApplication.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QMessageBox>

#include "ui/toolkit/Exceptions.h"

TApplication* Application = nullptr;

namespace {

class ExceptionCatchingApplication final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      Application->HandleException(std::current_exception());
      return false;
    }
  }
};

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : app_(std::make_unique<ExceptionCatchingApplication>(argc, argv)) {
  Application = this;
}

TApplication::~TApplication() {
  forms_.clear();
  Application = nullptr;
}

void TApplication::Initialize() {
  // The classic Windows dialog font is missing elsewhere; this one has its metrics.
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
  QIcon icon(QStringLiteral(":/MAINICON.png"));
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

void TApplication::Run() {
  if (auto* form = MainForm()) form->Show();
  QApplication::exec();
}

int TApplication::Start(const std::function<void()>& createForms) {
  try {
    Initialize();
    createForms();
    Run();
  } catch (...) {
    HandleException(std::current_exception());
    return 1;
  }
  return 0;
}

QString TApplication::Title() const {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void TApplication::HandleException(std::exception_ptr exception) const {
  QString message;
  try {
    std::rethrow_exception(exception);
  } catch (const EAbort&) {
    return;
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
    message = QStringLiteral("Неизвестная ошибка");
  }
  QMessageBox box(QMessageBox::Critical, Title(), message, QMessageBox::Ok, MainForm());
  box.exec();
}
