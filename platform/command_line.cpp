/*
 * Matches a name against a pattern of * and ? in one loop, without recursion, leaving the
 * comparison of letters to the platform.
 */
#include "platform/command_line.h"

#include "platform/command_line_sys.h"

namespace vostrel {

bool matchesWildcard(const std::filesystem::path::string_type& pattern,
                     const std::filesystem::path::string_type& name) {
  constexpr auto npos = std::filesystem::path::string_type::npos;
  // Greedy with one step back to the last *, which suffices for * and ? alone.
  std::size_t p = 0, n = 0, star = npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || detail::sameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != npos) {
      // The last * takes one more character and matching restarts after it: "*ab" on "aab" fails
      // at the second a, then goes on with p = 1 and n = 1.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace vostrel
