#include "ui/Main.h"

#include <QDir>
#include <QFile>

#include "messages/texts.h"
#include "ui/credits.h"
#include "ui/toolkit/TApplication.h"
#include "ui_Main.h"

TfrmMain* frmMain = nullptr;

namespace {

std::filesystem::path toPath(const QString& file) {
#ifdef _WIN32
  return std::filesystem::path(file.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(file).toStdString());
#endif
}

QString toText(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TfrmMain>()) {
  ui->setupUi(this);
  showCredits();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::showCredits() {
  struct Credit {
    TLabel* label;
    const char* prefix;
    const char* value;
  };
  for (auto [label, prefix, value] :
       {Credit{ui->Label2, "Автор: ", kCreditAuthor}, Credit{ui->Label3, "E-Mail: ", kCreditEmail},
        Credit{ui->Label4, "", kCreditWeb}}) {
    label->setCaption(QString::fromUtf8(prefix) + QString::fromUtf8(value));
    label->setVisible(*value != '\0');
  }
}

void TfrmMain::btnSelectFilesClick() {
  guarded([this] {
    if (!ui->dlgOpen->Execute()) return;
    ui->lbFileNames->clear();
    ui->lblRezult->setCaption(QString());
    repaint();
    convert(ui->dlgOpen->files());
  });
}

void TfrmMain::btnCloseClick() {
  guarded([this] { Close(); });
}

void TfrmMain::convert(const QStringList& files) {
  vostrel::PathList paths;
  paths.reserve(static_cast<std::size_t>(files.size()));
  for (const QString& file : files) paths.push_back(toPath(file));
  auto result = vostrel::ConversionRun().run(
      paths, [this](const std::filesystem::path& path) { onFileStarted(path); });
  markRows(result.unread, vostrel::text::kNotRead);
  markRows(result.skipped, vostrel::text::kSkipped);
  showResult(result);
}

void TfrmMain::onFileStarted(const std::filesystem::path& path) {
  ui->lbFileNames->addLine(toText(path));
  ui->lbFileNames->repaintNow();
}

// The list holds every path of the run, each in the row of its index.
void TfrmMain::markRows(const std::vector<vostrel::UnreadFile>& files, std::string_view prefix) {
  for (const auto& file : files) {
    QListWidgetItem* item = ui->lbFileNames->item(static_cast<int>(file.index));
    if (!item) continue;
    item->setText(fromUtf8(prefix) + toText(file.path));
    item->setToolTip(QString::fromStdString(vostrel::text::reason(file.reason)));
  }
}

void TfrmMain::showResult(const vostrel::RunResult& result) {
  if (auto count = result.blockCount) {
    ui->lblRezult->setCaption(QString::fromStdString(vostrel::text::resultLine(*count)));
  } else {
    ui->lblRezult->setCaption(fromUtf8(vostrel::text::failureLine(result.status)));
  }
}
