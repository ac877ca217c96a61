#pragma once

#include <QStringList>
#include <QWidget>

// The open-file dialog of a form: not shown on it, it stands for the dialog's settings
// and its last selection. Execute() opens the platform's dialog modally.
class TOpenDialog : public QWidget {
  Q_OBJECT
  Q_PROPERTY(Options options READ options WRITE setOptions)
  Q_PROPERTY(QString defaultExt READ defaultExt WRITE setDefaultExt)
  Q_PROPERTY(QString filter READ filter WRITE setFilter)
  Q_PROPERTY(int filterIndex READ filterIndex WRITE setFilterIndex)
  Q_PROPERTY(QString fileName READ fileName WRITE setFileName)

 public:
  enum Option {
    ofAllowMultiSelect = 1,
    ofFileMustExist = 2,
    ofEnableSizing = 4,
    ofNoChangeDir = 8
  };
  Q_DECLARE_FLAGS(Options, Option)
  Q_FLAG(Options)

  explicit TOpenDialog(QWidget* parent = nullptr);

  Options options() const { return options_; }
  void setOptions(Options options) { options_ = options; }
  QString defaultExt() const { return defaultExt_; }
  void setDefaultExt(const QString& ext) { defaultExt_ = ext; }
  QString filter() const { return filter_; }
  void setFilter(const QString& filter) { filter_ = filter; }
  int filterIndex() const { return filterIndex_; }
  void setFilterIndex(int index) { filterIndex_ = index; }
  QString fileName() const { return fileName_; }
  void setFileName(const QString& name) { fileName_ = name; }

  // True when the user confirmed a selection; files() then holds the full paths.
  bool Execute();
  const QStringList& files() const { return files_; }

 private:
  Options options_;
  QString defaultExt_;
  QString filter_;
  int filterIndex_ = 0;
  QString fileName_;
  QStringList files_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenDialog::Options)
