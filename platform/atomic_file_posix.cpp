#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/file_sys.h"

namespace vostrel {

bool detail::replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::error_code& ec) {
  ec.clear();
  if (std::rename(from.c_str(), to.c_str()) != 0) ec = sys::lastError();
  return !ec;
}

}  // namespace vostrel
