#include "ui/toolkit/TOpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "ui/toolkit/qt/native.h"

namespace {

QFileDialog::FileMode fileMode(unsigned options) {
  if (options & TOpenDialog::ofAllowMultiSelect) return QFileDialog::ExistingFiles;
  return options & TOpenDialog::ofFileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile;
}

void applySettings(QFileDialog& dialog, const TOpenDialog::Settings& settings) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's own dialog on every desktop: the default extension, the initial file name and the
  // refusal of a missing file then hold alike everywhere.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(fileMode(settings.options));
  QStringList filters = qtText(settings.filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  dialog.setNameFilters(filters);
  if (settings.filterIndex > 0 && settings.filterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[settings.filterIndex - 1]);
  }
  dialog.setDefaultSuffix(qtText(settings.defaultExt));
  dialog.setSizeGripEnabled(settings.options & TOpenDialog::ofEnableSizing);
  dialog.setWindowModality(Qt::ApplicationModal);
}

}  // namespace

bool TOpenDialog::Execute() {
  files_.clear();
  QFileDialog dialog(widgetOf(owner_));
  applySettings(dialog, settings_);
  if (!fileName_.empty()) dialog.selectFile(qtPath(fileName_));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;

  for (const QString& file : dialog.selectedFiles()) {
    files_.push_back(fromQtPath(QDir::toNativeSeparators(file)));
  }
  fileName_ = files_.front();
  // Qt's dialog leaves the current directory alone; ours makes it the selection's folder.
  if (!(settings_.options & ofNoChangeDir)) {
    QDir::setCurrent(QFileInfo(dialog.selectedFiles().front()).absolutePath());
  }
  return true;
}
