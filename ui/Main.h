#pragma once

#include <chrono>
#include <filesystem>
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
  // dialog has closed; public for the benchmark.
  void convert(const vostrel::PathList& paths);

 private:
  void showCredits();
  void onFileStarted(const std::filesystem::path& path);
  void keepPainting();
  void markRow(const vostrel::SourceNotTaken& file);
  void showResult(const vostrel::RunResult& result, const vostrel::PathList& paths,
                  const vostrel::RunRepeats& repeats);

  // Well under the 5 s after which Windows calls a window hung, and often enough that
  // an uncovered window never looks it.
  static constexpr std::chrono::milliseconds kPaintInterval{50};
  static constexpr std::chrono::milliseconds kListInterval{250};
  std::chrono::steady_clock::time_point lastPainted_{};
  std::chrono::steady_clock::time_point listPainted_{};
};

extern TfrmMain* frmMain;

// The program's texts and choices for the toolkit: the window is Russian, and so are the
// platform's own dialogs; they keep no settings.
TApplication::Settings applicationSettings();
