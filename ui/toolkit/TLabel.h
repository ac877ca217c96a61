#pragma once

#include "ui/toolkit/TControl.h"

// A line of text in the form's colour. It takes the size of its text, however the text
// is set, and stays legible over a control it stands on: while it has text, it is at
// least its designed width, so that it can cover the rest of a line behind it.
class TLabel : public TControl {
 public:
  TText caption() const;
  void setCaption(const TText& caption);

 private:
  friend class TForm;
  using TControl::TControl;
};
