#pragma once

#include <cstdint>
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
  // In a sticky folder only the target's owner, the folder's owner or root may replace it.
  targetOfOtherOwner,
  // The target's group cannot be given to the new file, which would open it to another.
  groupNotKept,
  // Another program holds a lock on the lock file that no writer of ours takes.
  lockHeldByOther,
};

// Whose file stands in the way, for the reasons that name it: the target's owner or
// group, or what stands at the lock's name and who put it there.
struct Obstacle {
  enum class Kind { file, symbolicLink, hardLink, pipe, folder, other };
  Kind kind = Kind::file;
  std::uint32_t user = 0;
  std::uint32_t group = 0;
};

const std::error_category& fileErrorCategory();

inline std::error_code make_error_code(FileError e) {
  return {static_cast<int>(e), fileErrorCategory()};
}

}  // namespace vostrel

template <>
struct std::is_error_code_enum<vostrel::FileError> : std::true_type {};
