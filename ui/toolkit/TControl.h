// What every control on a form has: a name, a place, a size and a kind of its own.
#pragma once

#include <memory>
#include <string>

#include "ui/toolkit/TTypes.h"

class TForm;

class TControl : public TObject {
 public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  ~TControl() override;

  const std::string& name() const { return name_; }
  // As the platform has it now, at the design scale.
  TRect bounds() const;
  bool visible() const;
  void setVisible(bool visible);
  bool focused() const;
  void setFocus();
  // Paints what has changed now, for callers that do not return to the message loop.
  void repaintNow();
  // The one kind of control that keeps Esc for itself says so; elsewhere Esc presses
  // the form's cancel button.
  virtual bool wantsEscape() const { return false; }

  // The platform's side of the control, defined by the backend alone.
  struct Native;
  struct NativeDeleter {
    void operator()(Native* native) const;
  };
  using NativePtr = std::unique_ptr<Native, NativeDeleter>;
  Native& native() const { return *native_; }

 protected:
  TControl(std::string name, NativePtr native);

 private:
  std::string name_;
  NativePtr native_;
};
