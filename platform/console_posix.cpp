#include <sys/stat.h>

#include "platform/console.h"

namespace vostrel {

// A terminal takes the bytes, in the locale's character set.
ConsoleWrite writeConsole(std::FILE*, std::string_view) { return ConsoleWrite::notConsole; }

bool standardOutputIsWatched() {
  struct stat out, null;
  if (::fstat(1, &out) != 0) return true;
  if (S_ISREG(out.st_mode)) return false;
  return !(S_ISCHR(out.st_mode) && ::stat("/dev/null", &null) == 0 && out.st_rdev == null.st_rdev);
}

// Standard input gives its bytes as they are.
void readStandardInputAsBytes() {}

}  // namespace vostrel
