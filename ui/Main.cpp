#include "ui/Main.h"

#include <chrono>

#include "messages/texts.h"
#include "messages/window_texts.h"
#include "ui/MainLayout.h"
#include "ui/credits.h"
#include "ui/toolkit/TApplication.h"

TfrmMain* frmMain = nullptr;

TApplication::Settings applicationSettings() {
  namespace text = vostrel::text;
  // Qt's catalogue, as Debian ships it, lacks the file kinds of the open dialog's list.
  constexpr const char* kFileKinds = "QAbstractFileIconProvider";
  return {.title = std::string(text::kBoxTitle),
          .unknownError = std::string(text::kUnknownError),
          .windowNotCreated = std::string(text::kWindowNotCreated),
          .language = "ru_RU",
          .translations = {{kFileKinds, "Folder", std::string(text::kFolderKind)},
                           {kFileKinds, "Drive", std::string(text::kDriveKind)},
                           {kFileKinds, "File", std::string(text::kFileKind)}},
          .storeNoSettings = true};
}

TfrmMain::TfrmMain() : TForm(mainLayout().form) {
  buildForm(*this, mainLayout());
  showCredits();
}

void TfrmMain::showCredits() {
  struct Credit {
    TLabel* label;
    const char* prefix;
    const char* value;
  };
  for (auto [label, prefix, value] :
       {Credit{Label2, vostrel::text::kAuthorPrefix.data(), kCreditAuthor},
        Credit{Label3, vostrel::text::kEmailPrefix.data(), kCreditEmail},
        Credit{Label4, "", kCreditWeb}}) {
    label->setCaption(std::string(prefix) + value);
    label->setVisible(*value != '\0');
  }
}

void TfrmMain::btnSelectFilesClick(TObject*) {
  if (!dlgOpen->Execute()) return;
  lbFileNames->clear();
  lblRezult->setCaption("");
  // Painted whole before the first file is opened: no trace of the dialog, nor of the
  // last run's result line, stays on screen while this run goes on.
  repaintNow();
  convert(dlgOpen->files());
}

void TfrmMain::btnCloseClick(TObject*) { Close(); }

// A completed run is followed by the search for repeats, whose hashes the run gathers as
// it writes each record.
void TfrmMain::convert(const vostrel::PathList& paths) {
  vostrel::RunOptions options{.onProgress = [this] { keepPainting(); }};
  vostrel::RunRepeatSearch repeats(options, paths.size());
  auto result = vostrel::ConversionRun(std::move(options))
                    .run(paths, [this](const std::filesystem::path& path) { onFileStarted(path); });
  for (const auto& file : result.notTaken) markRow(file);
  lbFileNames->repaintNow();
  auto found = result.blockCount ? repeats.finish() : std::nullopt;
  showResult(result, paths, found.value_or(vostrel::RunRepeats{}));
}

// A line in view is painted before its file is opened; the scroll bar that lines out of
// view change is painted with the rest, a few times a second.
void TfrmMain::onFileStarted(const std::filesystem::path& path) {
  std::size_t row = lbFileNames->addLine(pathText(path));
  if (lbFileNames->inView(row)) lbFileNames->repaintNow();
  keepPainting();
}

// The run holds the window's thread: what was uncovered meanwhile is painted, input
// waits. The list's lines out of view change only its scroll bar, which is painted less
// often: a list is slow to paint under Wine, tens of milliseconds.
void TfrmMain::keepPainting() {
  auto now = std::chrono::steady_clock::now();
  if (now - lastPainted_ < kPaintInterval) return;
  lastPainted_ = now;
  if (now - listPainted_ >= kListInterval) {
    listPainted_ = now;
    lbFileNames->repaintNow();
  }
  paintPending();
}

// The list holds every path of the run, each in the row of its index: the row of a file
// not taken whole says what became of it, and its hint why.
void TfrmMain::markRow(const vostrel::SourceNotTaken& file) {
  if (file.index >= lbFileNames->lineCount()) return;
  lbFileNames->setLine(file.index,
                       std::string(vostrel::text::notTakenPrefix(file)) + pathText(file.path));
  lbFileNames->setLineHint(file.index, vostrel::text::notTakenHint(file));
}

// A failure is named on the result line, and told whole, with its reason and what to
// do, in the message box. A run that wrote 800.fil but did not read every file whole,
// or found no record, says so in a box of its own: a hint on a row far down the list
// would go unseen.
void TfrmMain::showResult(const vostrel::RunResult& result, const vostrel::PathList& paths,
                          const vostrel::RunRepeats& repeats) {
  if (result.blockCount) {
    lblRezult->setCaption(vostrel::text::resultLine(*result.blockCount));
    auto notice = vostrel::text::windowNotice(
        result, [](const std::filesystem::path& path) { return pathText(path); }, paths, repeats);
    if (notice.empty()) return;
    lblRezult->repaintNow();
    Application->showWarning(notice);
    return;
  }
  lblRezult->setCaption(std::string(vostrel::text::failureLine(result.status)));
  lblRezult->repaintNow();
  Application->showError(vostrel::text::windowFailure(result));
}
