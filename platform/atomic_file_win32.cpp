#include "platform/atomic_file.h"

namespace vostrel {

bool detail::replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::error_code& ec) {
  ec.clear();
  std::filesystem::rename(from, to, ec);
  return !ec;
}

}  // namespace vostrel
