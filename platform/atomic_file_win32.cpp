#include "platform/atomic_file.h"

namespace vostrel {

// Creating a symbolic link needs a privilege there; a link is taken as its maker's word.
bool detail::mayFollowLink(const std::filesystem::path&, std::error_code& ec) {
  ec.clear();
  return true;
}

bool detail::replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::error_code& ec) {
  ec.clear();
  std::filesystem::rename(from, to, ec);
  return !ec;
}

}  // namespace vostrel
