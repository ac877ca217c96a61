#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "conversion/conversion_run.h"
#include "ui/toolkit/TForm.h"

namespace Ui {
class TfrmMain;
}

// The program's one window: the user chooses the AMA files, watches the list of files
// taken up grow, and reads the number of blocks written.
class TfrmMain : public TForm {
  Q_OBJECT

 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

 public slots:
  void btnSelectFilesClick();
  void btnCloseClick();

 private:
  void showCredits();
  void convert(const QStringList& files);
  void onFileStarted(const std::filesystem::path& path);
  void markRows(const std::vector<vostrel::UnreadFile>& files, std::string_view prefix);
  void showResult(const vostrel::RunResult& result);

  std::unique_ptr<Ui::TfrmMain> ui;
};

extern TfrmMain* frmMain;
