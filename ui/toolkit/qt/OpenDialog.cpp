#include "ui/toolkit/TOpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <algorithm>

#include "ui/toolkit/qt/Native.h"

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

// Qt's file model writes sizes and dates in the system's locale, which may be C; the
// window is Russian whatever the locale, and so is its dialog.
class RussianColumns final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3)) {
      return QIdentityProxyModel::data(index, role);
    }
    QFileInfo info = files->fileInfo(mapToSource(index));
    if (index.column() == 3) return russian_.toString(info.lastModified(), QLocale::ShortFormat);
    return info.isDir() ? QString() : size(info.size());
  }

 private:
  // In the units a Russian reader knows: Б, КБ, МБ, ГБ, ТБ, of 1024 each.
  QString size(qint64 bytes) const {
    static const char16_t* const kUnits[] = {u"Б", u"КБ", u"МБ", u"ГБ", u"ТБ"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
      value /= 1024;
      ++unit;
    }
    QString unitText = QString::fromUtf16(kUnits[unit]);
    if (unit == 0) return russian_.toString(bytes) + QLatin1Char(' ') + unitText;
    return russian_.toString(value, 'f', value < 10 ? 1 : 0) + QLatin1Char(' ') + unitText;
  }

  QLocale russian_{QLocale::Russian, QLocale::Russia};
};

// Wide enough for the detail view's columns in the longer Russian words, without cuts.
void fitColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;
  view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view->header()->setStretchLastSection(false);
  view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 460));
}

// The names in the file-name box, in the order typed: several names stand in quotes,
// one may stand alone. Qt's own selection would come back in the view's order, and
// without a name that the view does not list (a FIFO).
QStringList typedNames(const QString& text) {
  if (!text.contains(QLatin1Char('"'))) {
    return text.trimmed().isEmpty() ? QStringList() : QStringList{text.trimmed()};
  }
  QStringList names;
  const QStringList parts = text.split(QLatin1Char('"'));
  for (qsizetype i = 1; i < parts.size(); i += 2) {
    if (!parts[i].isEmpty()) names << parts[i];
  }
  return names;
}

// Every typed name that exists, as a full path in the order typed; the dialog's own
// selection when the box holds none.
QStringList chosenFiles(const QFileDialog& dialog) {
  auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QStringList files;
  const QDir folder = dialog.directory();
  for (const QString& name : box ? typedNames(box->text()) : QStringList()) {
    QString path = folder.absoluteFilePath(name);
    if (!QFileInfo::exists(path) && !dialog.defaultSuffix().isEmpty()) {
      path += QLatin1Char('.') + dialog.defaultSuffix();
    }
    if (QFileInfo::exists(path)) files << QDir::cleanPath(path);
  }
  return files.isEmpty() ? dialog.selectedFiles() : files;
}

}  // namespace

bool TOpenDialog::Execute() {
  files_.clear();
  QFileDialog dialog(widgetOf(owner_));
  applySettings(dialog, settings_);
  if (!fileName_.empty()) dialog.selectFile(qtPath(fileName_));
  dialog.setProxyModel(new RussianColumns(&dialog));  // the dialog owns it
  fitColumns(dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = chosenFiles(dialog);
  if (chosen.isEmpty()) return false;

  for (const QString& file : chosen) {
    files_.push_back(fromQtPath(QDir::toNativeSeparators(file)));
  }
  fileName_ = files_.front();
  // Qt's dialog leaves the current directory alone; ours makes it the selection's folder.
  if (!(settings_.options & ofNoChangeDir)) {
    QDir::setCurrent(QFileInfo(chosen.front()).absolutePath());
  }
  return true;
}
