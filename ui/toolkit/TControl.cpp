// The platform-neutral half of the controls.
#include "ui/toolkit/TControl.h"

#include <utility>

TControl::TControl(std::string name, NativePtr native)
    : name_(std::move(name)), native_(std::move(native)) {}

