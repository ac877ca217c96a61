#include "ui/toolkit/TApplication.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QTranslator>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/qt/Native.h"

#ifdef VOSTREL_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Qt's file dialog would keep its history and last folder in QtProject.conf; where a
// folder cannot be, nothing is read or written.
void storeNoSettings() {
  for (auto scope : {QSettings::UserScope, QSettings::SystemScope}) {
    QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, scope, QStringLiteral("/dev/null"));
  }
}

bool hasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// A compositor listens on the socket that WAYLAND_DISPLAY names, in XDG_RUNTIME_DIR
// unless the name is a path. One left from a session that ended answers nothing, and
// Qt would abort on it.
bool waylandAnswers() {
  std::string path = std::getenv("WAYLAND_DISPLAY");
  if (!path.starts_with('/')) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    path = std::string(runtime ? runtime : "") + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

#ifdef VOSTREL_XCB
bool xServerAnswers() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool answers = !xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  return answers;
}
#else
bool xServerAnswers() { return hasEnv("DISPLAY"); }
#endif

// The texts the application gives where Qt's own catalogue lacks them.
class ApplicationTexts final : public QTranslator {
 public:
  explicit ApplicationTexts(const std::vector<TApplication::Translation>& texts) : texts_(texts) {}
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (!context || !source) return {};
    for (const auto& text : texts_) {
      if (text.context == context && text.source == source) return qtText(text.text);
    }
    return {};
  }
  bool isEmpty() const override { return texts_.empty(); }

 private:
  const std::vector<TApplication::Translation>& texts_;
};

}  // namespace

// Qt picks Wayland or X by the environment, unless told a platform of its own (offscreen
// among them), which it then answers for itself.
bool TApplication::displayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::string_view chosen = platform ? platform : "";
  if (!chosen.empty() && !chosen.starts_with("xcb") && !chosen.starts_with("wayland")) return true;
  if (!chosen.starts_with("xcb") && hasEnv("WAYLAND_DISPLAY")) {
    if (waylandAnswers()) return true;
    // Qt is left the X display, if any, rather than the dead compositor.
    ::unsetenv("WAYLAND_DISPLAY");
    if (chosen.starts_with("wayland")) return false;
  }
  return hasEnv("DISPLAY") && xServerAnswers();
}

struct TApplication::Native {
  Native(int& argc, char** argv, const Settings& settings)
      : app(argc, argv), texts(settings.translations) {}
  QApplication app;
  QTranslator catalogue;
  ApplicationTexts texts;
};

void TApplication::NativeDeleter::operator()(Native* native) const { delete native; }

void TApplication::startPlatform(int& argc, char** argv) {
  native_.reset(new Native(argc, argv, settings_));
  if (settings_.storeNoSettings) storeNoSettings();
  if (!settings_.language.empty()) {
    // The dialog's file model takes its sizes, dates and file kinds from the default locale.
    QLocale language(QString::fromStdString(settings_.language));
    QLocale::setDefault(language);
    if (native_->catalogue.load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(&native_->catalogue);
    }
  }
  QCoreApplication::installTranslator(&native_->texts);
  // The classic Windows dialog font is missing elsewhere; this one has its metrics.
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

void TApplication::Initialize() {
  QIcon icon(QStringLiteral(":/MAINICON.png"));
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

void TApplication::Run() {
  if (auto* form = MainForm()) form->Show();
  QApplication::exec();
}

TText TApplication::Title() const {
  if (!settings_.title.empty()) return settings_.title;
  return toText(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

std::filesystem::path TApplication::ExeName() const {
  return fromQtPath(QCoreApplication::applicationFilePath());
}

namespace {

void showBox(const TApplication& application, QMessageBox::Icon icon, const TText& message) {
  QWidget* parent = application.MainForm() ? widgetOf(*application.MainForm()) : nullptr;
  QMessageBox box(icon, qtText(application.Title()), qtText(message), QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

void TApplication::showError(const TText& message) const {
  showBox(*this, QMessageBox::Critical, message);
}

void TApplication::showWarning(const TText& message) const {
  showBox(*this, QMessageBox::Warning, message);
}
