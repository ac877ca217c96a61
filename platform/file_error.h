#pragma once

#include <system_error>

namespace vostrel {

// The file layer's own reasons, beside the system's, for an output it will not write.
enum class FileError {
  targetLocked = 1,  // another process holds the output's lock
  targetNotRegular,  // the output exists and is a device, pipe or the like
  // A symbolic link on the way to the output belongs to another user: following it
  // would let that user choose what we replace or create.
  linkOfOtherUser,
  lockNotRegular,   // a link, a pipe or a hard link stands where the lock file goes
  lockNotReadable,  // another user's lock file that this user may neither read nor remove
  targetChanged,    // the target was put in place, removed, or made read-only meanwhile
};

const std::error_category& fileErrorCategory();

inline std::error_code make_error_code(FileError e) {
  return {static_cast<int>(e), fileErrorCategory()};
}

}  // namespace vostrel

template <>
struct std::is_error_code_enum<vostrel::FileError> : std::true_type {};
