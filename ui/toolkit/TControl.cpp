// The platform-neutral half of the controls.
#include "ui/toolkit/TControl.h"

#include "ui/toolkit/TApplication.h"
#include "ui/toolkit/TButton.h"

TControl::TControl(std::string name, NativePtr native)
    : name_(std::move(name)), native_(std::move(native)) {}

void TButton::click() {
  if (onClick_) Application->runHandler(onClick_);
}
