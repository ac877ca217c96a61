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

// A search still going on is waited for; its box is not shown.
TfrmMain::~TfrmMain() {
  if (searching_) searching_->thread.join();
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

// The last run's box comes first: what it tells is of the 800.fil the next run replaces.
void TfrmMain::btnSelectFilesClick(TObject*) {
  tellLastRun();
  if (!dlgOpen->Execute()) return;
  lbFileNames->clear();
  lblRezult->setCaption("");
  // Painted whole before the first file is opened: no trace of the dialog, nor of the
  // last run's result line, stays on screen while this run goes on.
  repaintNow();
  convert(dlgOpen->files());
}

void TfrmMain::btnCloseClick(TObject*) { Close(); }

void TfrmMain::closing() { tellLastRun(); }

// A completed run is followed by the search for repeats, which reads the new 800.fil once
// the run has put it in place. The result line does not wait for it: the search goes on
// on a thread of its own, and the box, which tells its repeats, comes when it ends.
void TfrmMain::convert(const vostrel::PathList& paths) {
  tellLastRun();
  vostrel::RunOptions options{.onProgress = [this] { keepPainting(); }};
  auto search = std::make_unique<vostrel::RunRepeatSearch>(options, paths.size());
  auto result = vostrel::ConversionRun(std::move(options))
                    .run(paths, [this](const std::filesystem::path& path) { onFileStarted(path); });
  search->ran(result);
  for (const auto& file : result.notTaken) markRow(file);
  lbFileNames->repaintNow();
  if (!result.blockCount) return showFailure(result);
  lblRezult->setCaption(vostrel::text::resultLine(*result.blockCount));
  searchAfter(std::move(result), paths, std::move(search));
}

// The call queued by the search's thread finds its run still waiting unless Start or
// closing the window has shown that run's box meanwhile.
void TfrmMain::searchAfter(vostrel::RunResult result, const vostrel::PathList& paths,
                           std::unique_ptr<vostrel::RunRepeatSearch> search) {
  auto waiting = std::make_unique<Searching>();
  Searching& searching = *waiting;
  searching.run = ++runs_;
  searching.result = std::move(result);
  searching.paths = paths;
  searching.search = std::move(search);
  searching.thread = std::thread([this, &searching] {
    searching.found = searching.search->findRepeats();
    queue([this, run = searching.run] {
      if (searching_ && searching_->run == run) tellLastRun();
    });
  });
  // Only once its thread goes: a run waiting for the search always has one to join.
  searching_ = std::move(waiting);
}

// Taken before the box is shown: the box's own loop handles the queued call, which then
// finds nothing left to tell.
void TfrmMain::tellLastRun() {
  if (!searching_) return;
  std::unique_ptr<Searching> searching = std::move(searching_);
  searching->thread.join();
  showNotice(searching->result, searching->paths, searching->found.value_or(vostrel::RunRepeats{}));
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

// A run that wrote 800.fil but did not read every file whole, found no record, or found
// records that repeat earlier ones, says so in a box of its own: a hint on a row far down
// the list would go unseen.
void TfrmMain::showNotice(const vostrel::RunResult& result, const vostrel::PathList& paths,
                          const vostrel::RunRepeats& repeats) {
  auto notice = vostrel::text::windowNotice(
      result, [](const std::filesystem::path& path) { return pathText(path); }, paths, repeats);
  if (notice.empty()) return;
  lblRezult->repaintNow();
  Application->showWarning(notice);
}

// A failure is named on the result line, and told whole, with its reason and what to
// do, in the message box.
void TfrmMain::showFailure(const vostrel::RunResult& result) {
  lblRezult->setCaption(std::string(vostrel::text::failureLine(result.status)));
  lblRezult->repaintNow();
  Application->showError(vostrel::text::windowFailure(result));
}
