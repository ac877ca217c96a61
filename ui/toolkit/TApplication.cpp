// The platform-neutral half of the application object.
#include "ui/toolkit/TApplication.h"

#include "ui/toolkit/Exceptions.h"

namespace {

// The exception box's text for what was thrown; none for EAbort, which is silent.
std::optional<TText> exceptionMessage(std::exception_ptr exception, const TText& unknown) {
  try {
    std::rethrow_exception(exception);
  } catch (const EAbort&) {
    return std::nullopt;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return unknown;
  }
}

}  // namespace

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv, Settings settings)
    : settings_(std::move(settings)) {
  Application = this;
  startPlatform(argc, argv);
}

// The forms go while the platform still stands.
TApplication::~TApplication() {
  forms_.clear();
  Application = nullptr;
}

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

void TApplication::runHandler(const std::function<void()>& handler) const {
  try {
    handler();
  } catch (...) {
    HandleException(std::current_exception());
  }
}

void TApplication::HandleException(std::exception_ptr exception) const {
  if (std::optional<TText> message = exceptionMessage(exception, settings_.unknownError)) showError(*message);
}
