#include "platform/command_line.h"
#include "platform/command_line_sys.h"

namespace vostrel {

namespace detail {

// A name is bytes, compared as they are.
bool sameLetter(char a, char b) { return a == b; }

}  // namespace detail

bool isSystemHelp(const std::filesystem::path&) { return false; }

std::vector<std::filesystem::path> expandWildcards(const std::filesystem::path& name) {
  return {name};
}

}  // namespace vostrel
