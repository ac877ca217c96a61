#pragma once

#include <cstddef>
#include <filesystem>

#include "ui/toolkit/TControl.h"

// A single-selection list of lines of one fixed height, unsorted, with a vertical
// scroll bar once the lines exceed it. It never scrolls by itself to follow new lines.
class TListBox : public TControl {
 public:
  std::size_t lineCount() const;
  TText line(std::size_t index) const;
  // Appends a line and gives its index. It shows at the next repaintNow.
  std::size_t addLine(const TText& text);
  // Whether the line stands where the list shows it, scrolled as the list is now.
  bool inView(std::size_t index) const;
  void setLine(std::size_t index, const TText& text);
  // A longer explanation of a line, shown when the pointer rests on it.
  void setLineHint(std::size_t index, const TText& hint);
  void clear();

 private:
  friend class TForm;
  using TControl::TControl;
};

// A path as the platform shows it, in UTF-8; never fails, whatever the name holds.
TText pathText(const std::filesystem::path& path);
