// The platform-neutral half of the controls.
#include "ui/toolkit/TControl.h"

#include <utility>

TControl::TControl(std::string name, NativePtr native)
    : name_(std::move(name)), native_(std::move(native)) {}

// The backend's deleter lets go of the native side, whatever it holds.
TControl::~TControl() = default;
