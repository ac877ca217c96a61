// What the pending files ask of each platform, for their own sources only.
#pragma once

#include <filesystem>

namespace vostrel::detail {

// Removes one file by name; safe in a signal handler.
void removeNow(const std::filesystem::path::value_type* path) noexcept;

}  // namespace vostrel::detail
