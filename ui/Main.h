#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "conversion/conversion_run.h"
#include "diagnostics/run_repeats.h"
#include "ui/toolkit/TApplication.h"
#include "ui/toolkit/TButton.h"
#include "ui/toolkit/TForm.h"
#include "ui/toolkit/TLabel.h"
#include "ui/toolkit/TListBox.h"
#include "ui/toolkit/TMemo.h"
#include "ui/toolkit/TOpenDialog.h"

// The program's one window: the user chooses the AMA files, watches the list of files
// taken up grow, and reads the number of blocks written.
class TfrmMain : public TForm {
 public:
  TfrmMain();
  ~TfrmMain() override;

  // Created from the stored layout, owned by the form.
  TOpenDialog* dlgOpen = nullptr;
  TButton* btnSelectFiles = nullptr;
  TListBox* lbFileNames = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* lblRezult = nullptr;
  TButton* btnClose = nullptr;
  TMemo* Memo1 = nullptr;
  TMemo* Memo2 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;

  void btnSelectFilesClick(TObject* Sender);
  void btnCloseClick(TObject* Sender);

  // The run over a confirmed selection, as btnSelectFilesClick starts it once the
  // dialog has closed; public for the benchmark. It returns with the result line shown;
  // the box follows once the search for repeats, left going on, has ended.
  void convert(const vostrel::PathList& paths);
  // Waits for the last run's search and shows its box, if that has not been shown yet.
  void tellLastRun();
  void closing() override;

 private:
  // A completed run whose box waits for the search for repeats, made on a thread of its
  // own while the window goes on.
  struct Searching {
    std::uint64_t run = 0;
    vostrel::RunResult result;
    vostrel::PathList paths;
    std::unique_ptr<vostrel::RunRepeatSearch> search;
    std::optional<vostrel::RunRepeats> found;
    std::thread thread;  // last: started once the rest is made
  };

  void showCredits();
  void onFileStarted(const std::filesystem::path& path);
  void keepPainting();
  void markRow(const vostrel::SourceNotTaken& file);
  void searchAfter(vostrel::RunResult result, const vostrel::PathList& paths,
                   std::unique_ptr<vostrel::RunRepeatSearch> search);
  void showFailure(const vostrel::RunResult& result);
  void showNotice(const vostrel::RunResult& result, const vostrel::PathList& paths,
                  const vostrel::RunRepeats& repeats);

  // Well under the 5 s after which Windows calls a window hung, and often enough that
  // an uncovered window never looks it.
  static constexpr std::chrono::milliseconds kPaintInterval{50};
  static constexpr std::chrono::milliseconds kListInterval{250};
  std::chrono::steady_clock::time_point lastPainted_{};
  std::chrono::steady_clock::time_point listPainted_{};
  std::uint64_t runs_ = 0;
  std::unique_ptr<Searching> searching_;
};

extern TfrmMain* frmMain;

// The program's texts and choices for the toolkit: the window is Russian, and so are the
// platform's own dialogs; they keep no settings.
TApplication::Settings applicationSettings();
