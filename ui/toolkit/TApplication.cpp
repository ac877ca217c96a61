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

void TApplication::HandleException(std::exception_ptr exception) const {
  if (std::optional<TText> message = exceptionMessage(exception)) showError(*message);
}
