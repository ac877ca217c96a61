// What the command line's wildcards ask of each platform, for their own sources only.
#pragma once

#include <filesystem>

namespace vostrel::detail {

// Whether two characters of names are the same letter as the system compares names.
bool sameLetter(std::filesystem::path::value_type a, std::filesystem::path::value_type b);

}  // namespace vostrel::detail
