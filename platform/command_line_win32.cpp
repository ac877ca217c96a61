#include <windows.h>

#include <algorithm>

#include "platform/command_line.h"
#include "platform/command_line_sys.h"

namespace vostrel {
namespace {

using std::filesystem::path;

// By name as Windows compares names, then exactly, so that the order is always the same.
bool lessByName(const path& a, const path& b) {
  const auto &x = a.native(), &y = b.native();
  int order = ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                     static_cast<int>(y.size()), TRUE);
  if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
  return x < y;
}

bool hasWildcard(const path::string_type& text) {
  return text.find_first_of(L"*?") != path::string_type::npos;
}

}  // namespace

namespace detail {

bool sameLetter(wchar_t a, wchar_t b) {
  return a == b || ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

}  // namespace detail

// As Windows' own programs take it.
bool isSystemHelp(const path& argument) { return argument.native() == L"/?"; }

std::vector<path> expandWildcards(const path& name) {
  auto pattern = name.filename().native();
  if (!hasWildcard(pattern) || hasWildcard(name.parent_path().native())) return {name};
  // The folder as the user spelled it, separator and all.
  const auto& text = name.native();
  const auto prefix = text.substr(0, text.size() - pattern.size());
  std::vector<path> found;
  std::error_code ec;
  path folder = name.parent_path();
  for (const auto& entry :
       std::filesystem::directory_iterator(folder.empty() ? path(".") : folder, ec)) {
    const auto entryName = entry.path().filename().native();
    if (matchesWildcard(pattern, entryName)) found.emplace_back(prefix + entryName);
  }
  if (found.empty()) return {name};
  std::sort(found.begin(), found.end(), lessByName);
  return found;
}

}  // namespace vostrel
