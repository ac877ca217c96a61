#pragma once

#include <vector>

#include "ui/toolkit/TControl.h"

// A multi-line text field whose stored lines stay lines of their own; a line wraps
// further only where it is wider than the field. What the user types changes only
// what it shows. It keeps Esc, as a text field does.
class TMemo : public TControl {
 public:
  std::vector<TText> lines() const;
  bool wantsEscape() const override { return true; }

 private:
  friend class TForm;
  using TControl::TControl;
};
