#pragma once

#include <stdexcept>
#include <string>

// The toolkit's exception family: what escapes a handler reaches the user through the
// application's exception box, except EAbort, which ends an action silently.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};
