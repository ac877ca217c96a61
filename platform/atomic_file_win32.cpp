#include "platform/atomic_file.h"

namespace vostrel {

// NTFS makes a rename durable through its own journal; there is no folder to sync.
File detail::openFolder(const std::filesystem::path&) { return {}; }
File detail::duplicate(const File&, std::error_code& ec) {
  ec.clear();
  return {};
}
bool detail::syncAfterMove(File&, bool, std::error_code& ec) {
  ec.clear();
  return true;
}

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
