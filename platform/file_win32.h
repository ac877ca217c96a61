// What the Windows side of the file layer shares among its own files.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/file.h"

namespace vostrel::win32 {

// A Windows error number as the reason it means: a sharing or lock violation, a name the
// system refuses, as the run's own reasons; any other as the system's number.
std::error_code errorOf(DWORD code);
std::error_code lastError();
// Why path could not be opened for reading, given what the system said: a folder, which
// Windows refuses as "access denied"; a name with * or ? that matched no file, which it
// refuses as a bad name, in a folder that is there or not.
std::error_code openFailure(const std::filesystem::path& path, std::error_code ec);
HANDLE handleOf(int fd);
std::optional<FileInfo> infoOf(HANDLE handle);
// A C runtime descriptor for a handle that CreateFileW opened, which the runtime's own
// open cannot give: it is the only way to the share modes. -1 with ec set on failure.
int descriptorFor(HANDLE handle, std::error_code& ec);

}  // namespace vostrel::win32
