#pragma once

#include <functional>

#include "ui/toolkit/TControl.h"

// A push button: a click, Return or Enter while it has the focus, or Esc when it is
// its form's cancel button, presses it.
class TButton : public TControl {
 public:
  TText caption() const;
  bool cancel() const { return cancel_; }
  void click();
  void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }

 private:
  friend class TForm;
  TButton(std::string name, NativePtr native, bool cancel)
      : TControl(std::move(name), std::move(native)), cancel_(cancel) {}

  bool cancel_ = false;
  std::function<void()> onClick_;
};
