#include "ui/toolkit/TOpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

TOpenDialog::TOpenDialog(QWidget* parent) : QWidget(parent) { setVisible(false); }

bool TOpenDialog::Execute() {
  files_.clear();
  QFileDialog dialog(window());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (options_ & ofAllowMultiSelect) {
    dialog.setFileMode(QFileDialog::ExistingFiles);
  } else {
    dialog.setFileMode(options_ & ofFileMustExist ? QFileDialog::ExistingFile
                                                  : QFileDialog::AnyFile);
  }
  QStringList filters = filter_.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  dialog.setNameFilters(filters);
  if (filterIndex_ > 0 && filterIndex_ <= filters.size())
    dialog.selectNameFilter(filters[filterIndex_ - 1]);
  dialog.setDefaultSuffix(defaultExt_);
  dialog.setSizeGripEnabled(options_ & ofEnableSizing);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;

  for (const QString& file : dialog.selectedFiles()) files_ << QDir::toNativeSeparators(file);
  fileName_ = files_.first();
  // Qt's dialog leaves the current directory alone; ours makes it the selection's folder.
  if (!(options_ & ofNoChangeDir)) QDir::setCurrent(QFileInfo(fileName_).absolutePath());
  return true;
}
