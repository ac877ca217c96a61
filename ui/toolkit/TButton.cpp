// The platform-neutral half of the button.
#include "ui/toolkit/TButton.h"

#include "ui/toolkit/TApplication.h"

void TButton::click() {
  if (onClick_) Application->runHandler(onClick_);
}
