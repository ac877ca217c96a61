// What the atomic file asks of each platform, for the atomic file's own sources only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/file.h"

namespace vostrel {

// The file that path leads to through any symbolic links; path itself when it is none
// or does not exist. Only links of this user or of root are followed, stricter than the
// kernel's protected_symlinks: another user's link fails with linkOfOtherUser.
std::filesystem::path followLinks(std::filesystem::path path, std::error_code& ec);

namespace detail {
// The folder opened for its sync, or no handle where it cannot be read.
File openFolder(const std::filesystem::path& folder);
// A second handle to the same open file, for syncing its file system after it is closed.
File duplicate(const File& file, std::error_code& ec);
// Makes a move into the folder last through a power failure: through the folder's own
// handle, or else through syncing the file system that a file of it lies on.
bool syncAfterMove(File& handle, bool isFolder, std::error_code& ec);
// Starts writing the range to the disk without waiting for it, so that the sync before
// the move finds little left to do; a hint whose failure the sync itself would report.
void startWriteBack(const File& file, std::uint64_t offset, std::uint64_t size);
// Gives to the extended attributes of from, its access control list among them, as
// cp --preserve=all does; attributes that the process may not set are left out, but
// an ACL that cannot be copied fails, since the file would be open to more than before.
// Where from has no ACL, the one that to inherited from its folder's default is removed.
bool copyAttributes(const std::filesystem::path& from, const File& to, std::error_code& ec);
// Whether this process may replace file in folder: in a sticky folder only the file's
// owner, the folder's owner or root may.
bool mayReplaceIn(const FileInfo& folder, const FileInfo& file);
// Gives the open file this group where the process may; false when it may not, and false
// with ec set when the system failed otherwise.
bool giveGroup(const File& file, std::uint32_t group, std::error_code& ec);
// Whether the link at path belongs to this process's user or to root.
bool mayFollowLink(const std::filesystem::path& link, std::error_code& ec);
// Whether two names of one folder are the same name, as the system compares them.
bool sameName(const std::filesystem::path& a, const std::filesystem::path& b);
// Moves from onto to, replacing what is there.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& ec);
}  // namespace detail

}  // namespace vostrel
