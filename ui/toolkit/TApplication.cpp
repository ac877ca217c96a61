// The platform-neutral half of the application object.
#include "ui/toolkit/TApplication.h"

int TApplication::start(const std::function<void()>& createForms) {
  try {
    Initialize();
    createForms();
    Run();
  } catch (...) {
    HandleException(std::current_exception());
    return 1;
  }
  return 0;
}
