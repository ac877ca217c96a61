#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>

#include "ui/toolkit/TOpenDialog.h"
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
// one may stand alone.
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

// Qt's own dialog, choosing as the window needs: the files selected in its list, however
// many, in the list's order; or, once names are typed, those names in the order typed,
// with a name that the list does not show (a FIFO). The selection is never read back from
// the name box, which holds 32,767 characters, and Qt's own following of the box, which
// weighs the whole selection again at every change, is replaced by one change of it.
class FileDialog final : public QFileDialog {
 public:
  FileDialog(QWidget* parent, const TOpenDialog::Settings& settings)
      : QFileDialog(parent), settings_(settings) {}
  // Once the dialog has its own widgets.
  void takeOverChoice();
  const QStringList& chosen() const { return chosen_; }
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* box() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
  QItemSelectionModel* selection() const;
  QFileSystemModel* files() const;
  QString lookUp(const QString& name) const;
  QStringList selectedPaths() const;
  QStringList typedPaths() const;
  bool selectionHoldsFile() const;
  void followTyping(const QString& text);
  void enableOpen();
  void refuse(const QString& path);

  const TOpenDialog::Settings& settings_;
  QStringList chosen_;
};

void FileDialog::takeOverChoice() {
  QLineEdit* names = box();
  if (!names || !selection()) return;
  QObject::disconnect(names, &QLineEdit::textChanged, this, nullptr);
  connect(names, &QLineEdit::textChanged, this, [this] { enableOpen(); });
  connect(names, &QLineEdit::textEdited, this, [this](const QString& text) { followTyping(text); });
  for (const char* view : {"listView", "treeView"}) {
    if (auto* list = findChild<QAbstractItemView*>(QLatin1String(view))) {
      list->installEventFilter(this);
    }
  }
}

QItemSelectionModel* FileDialog::selection() const {
  auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
  return list ? list->selectionModel() : nullptr;
}

QFileSystemModel* FileDialog::files() const {
  return qobject_cast<QFileSystemModel*>(proxyModel() ? proxyModel()->sourceModel() : nullptr);
}

// A name as the folder holds it: with the default extension where only that exists, or
// where the name has none.
QString FileDialog::lookUp(const QString& name) const {
  QString path = QDir::cleanPath(directory().absoluteFilePath(name));
  if (QFileInfo::exists(path) || defaultSuffix().isEmpty()) return path;
  QString withSuffix = path + QLatin1Char('.') + defaultSuffix();
  bool bare = !QFileInfo(path).fileName().contains(QLatin1Char('.'));
  return bare || QFileInfo::exists(withSuffix) ? withSuffix : path;
}

// In the list's order, whatever the order of the clicks.
QStringList FileDialog::selectedPaths() const {
  QModelIndexList rows = selection()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.row() < b.row(); });
  QStringList paths;
  for (const QModelIndex& row : rows) paths << row.data(QFileSystemModel::FilePathRole).toString();
  return paths;
}

QStringList FileDialog::typedPaths() const {
  QStringList paths;
  for (const QString& name : typedNames(box()->text())) paths << lookUp(name);
  return paths;
}

bool FileDialog::selectionHoldsFile() const {
  const QModelIndexList rows = selection()->selectedRows();
  return std::any_of(rows.begin(), rows.end(), [this](const QModelIndex& row) {
    return !files()->isDir(proxyModel()->mapToSource(row));
  });
}

// The list shows selected what is typed, as Qt's dialog does, in one change.
void FileDialog::followTyping(const QString& text) {
  QModelIndex root = proxyModel()->mapFromSource(files()->index(directory().absolutePath()));
  QItemSelection typed;
  for (const QString& name : typedNames(text)) {
    QModelIndex row = proxyModel()->mapFromSource(files()->index(lookUp(name)));
    if (row.isValid() && row.parent() == root) typed.select(row, row);
  }
  selection()->select(typed, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  enableOpen();
}

// Whatever the box holds can be confirmed: accept() judges it.
void FileDialog::enableOpen() {
  auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
  if (open) open->setEnabled(selection()->hasSelection() || !typedNames(box()->text()).isEmpty());
}

void FileDialog::refuse(const QString& path) {
  QFileInfo missing(path);
  QString folder = QDir::toNativeSeparators(missing.absolutePath());
  QString text =
      settings_.missingFile
          ? qtText(settings_.missingFile(toText(missing.fileName()), toText(folder)))
          : QFileDialog::tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                .arg(missing.fileName());
  QMessageBox::warning(this, windowTitle(), text);
}

// What the box holds once names are typed there, else the selection: every name must
// name something, and the files among them are taken. Folders alone: the first is
// entered, as Qt's dialog enters one.
void FileDialog::accept() {
  bool typed = box()->isModified() || !selection()->hasSelection();
  const QStringList paths = typed ? typedPaths() : selectedPaths();
  QStringList chosen;
  for (const QString& path : paths) {
    QFileInfo info(path);
    if (!info.exists()) return refuse(path);
    if (!info.isDir()) chosen << path;
  }
  if (chosen.isEmpty()) {
    if (paths.isEmpty()) return;
    setDirectory(paths.front());
    return box()->clear();
  }
  chosen_ = chosen;
  QDialog::accept();
}

// Enter in the list takes a selection that holds a file, wherever the current entry is:
// Qt's dialog would enter the folder that has it.
bool FileDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && selectionHoldsFile()) {
      accept();
      return true;
    }
  }
  return QFileDialog::eventFilter(watched, event);
}

}  // namespace

bool TOpenDialog::Execute() {
  files_.clear();
  FileDialog dialog(widgetOf(owner_), settings_);
  applySettings(dialog, settings_);
  dialog.setProxyModel(new RussianColumns(&dialog));  // the dialog owns it
  dialog.takeOverChoice();
  if (!fileName_.empty()) dialog.selectFile(qtPath(fileName_));
  fitColumns(dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList& chosen = dialog.chosen();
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
