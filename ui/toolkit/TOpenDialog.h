#pragma once

#include <filesystem>
#include <vector>

#include "ui/toolkit/TTypes.h"

class TForm;

// The platform's open-file dialog: not shown on its form, it stands for the dialog's
// settings and its last selection.
class TOpenDialog : public TObject {
 public:
  enum Option : unsigned {
    ofAllowMultiSelect = 1,
    ofFileMustExist = 2,
    ofEnableSizing = 4,
    ofNoChangeDir = 8,
    ofHideReadOnly = 16,
  };

  struct Settings {
    unsigned options = 0;
    TText defaultExt;  // without the dot
    TText filter;      // patterns separated by '|'
    int filterIndex = 0;
    // Where the toolkit's dialog refuses a typed name of no file in its own words, what it
    // says, given the name and the folder; the platform's own dialog words it itself.
    TText (*missingFile)(const TText& name, const TText& folder) = nullptr;
  };

  TOpenDialog(const TForm& owner, Settings settings)
      : owner_(owner), settings_(std::move(settings)) {}

  const Settings& settings() const { return settings_; }
  // Opens the dialog modally over its form; true when the user confirmed a selection,
  // which files() then holds as full paths in the dialog's order. Unless ofNoChangeDir
  // is set, the selection's folder becomes the current directory.
  bool Execute();
  const std::vector<std::filesystem::path>& files() const { return files_; }
  // The dialog's initial file name: after a confirmed selection, its first path.
  const std::filesystem::path& fileName() const { return fileName_; }

 private:
  const TForm& owner_;
  Settings settings_;
  std::vector<std::filesystem::path> files_;
  std::filesystem::path fileName_;
};
