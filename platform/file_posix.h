// What the POSIX side of the file layer shares among its own files.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/file.h"

namespace vostrel::posix {

// open(2) that retries on EINTR and gives no descriptor to a child or a terminal.
int open(const std::filesystem::path& path, int flags, int mode = 0);
// 0, or the errno of the failure; retried on EINTR.
int fsync(int fd);
FileInfo infoFrom(const struct stat& st);
std::optional<FileInfo> infoOf(int fd);

}  // namespace vostrel::posix
