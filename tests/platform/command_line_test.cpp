/*
 * Checks how a wildcard pattern matches a single name, and how a name given on the command line
 * turns into a list of paths. Each is a table of cases run through one parameterised test, with a
 * further Windows test for letters that differ in case. The expansion test fills a fresh folder
 * for each case and compares whole vectors, so the order of the paths counts as well as which ones
 * are there.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace vostrel {
namespace {

using std::filesystem::path;

struct WildcardCase {
  const char* name;
  const char* pattern;
  const char* file;
  bool matches;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const WildcardCase& c, std::ostream* os) { *os << c.name; }

class command_line_wildcard : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(command_line_wildcard, matches_as_a_shell_would) {
  // native() gives both texts in the system's own character type, wide on Windows and narrow
  // elsewhere, so one table of narrow literals serves both.
  EXPECT_EQ(matchesWildcard(path(GetParam().pattern).native(), path(GetParam().file).native()),
            GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    table, command_line_wildcard,
    ::testing::Values(WildcardCase{"star_extension", "*.fil", "ama1.fil", true},
                      WildcardCase{"star_needs_the_rest", "*.fil", "ama1.fil.bak", false},
                      WildcardCase{"longer_extension", "*.fil", "a.file", false},
                      WildcardCase{"star_matches_nothing", "*.fil", ".fil", true},
                      WildcardCase{"question_is_one", "a?.fil", "a1.fil", true},
                      WildcardCase{"question_is_not_none", "a?.fil", "a.fil", false},
                      WildcardCase{"two_stars_backtrack", "*a*b", "xaybzab", true},
                      WildcardCase{"star_alone", "*", "anything", true},
                      WildcardCase{"literal", "a.fil", "a.fil", true},
                      WildcardCase{"literal_differs", "a.fil", "b.fil", false}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
TEST(command_line_wildcard, letters_compared_without_case) {
  EXPECT_TRUE(matchesWildcard(L"*.FIL", L"ama.fil"));
  EXPECT_TRUE(matchesWildcard(L"\x0424*", L"\x0444.fil"));  // Ф and ф
}
#endif

struct ExpansionCase {
  const char* name;
  const char* given;  // in a folder of a.fil, B.fil, c.FIL and d.txt
  // In the order expected. Each is joined to the temporary folder, and a leading "./" survives the
  // join, so the spelling is compared too.
  std::vector<const char*> onWindows;
};

void PrintTo(const ExpansionCase& c, std::ostream* os) { *os << c.name; }

class command_line_expansion : public ::testing::TestWithParam<ExpansionCase> {};

// Windows expands the pattern in the last part of a name to the folder's entries that it
// matches, sorted as Windows compares names, in the folder as it was spelled; POSIX hands
// the name over as it is, its shell having expanded what it would.
TEST_P(command_line_expansion, stands_for_what_the_system_leaves_to_the_program) {
  test::TempDir dir;
  // Made out of order, so the expected order is not simply that of creation. Comparing bytes would
  // put B.fil before a.fil; the tables want a.fil, B.fil, c.FIL.
  for (const char* file : {"c.FIL", "a.fil", "d.txt", "B.fil"}) test::writeFile(dir / file, {});
  std::vector<path> expected;
#ifdef _WIN32
  for (const char* name : GetParam().onWindows) expected.push_back(dir / name);
#else
  expected.push_back(dir / GetParam().given);
#endif
  EXPECT_EQ(expandWildcards(dir / GetParam().given), expected);
}

INSTANTIATE_TEST_SUITE_P(
    table, command_line_expansion,
    ::testing::Values(
        ExpansionCase{"star_by_name_without_case", "*.fil", {"a.fil", "B.fil", "c.FIL"}},
        ExpansionCase{"question_mark", "?.FIL", {"a.fil", "B.fil", "c.FIL"}},
        ExpansionCase{"folder_kept_as_spelled", "./?.f*", {"./a.fil", "./B.fil", "./c.FIL"}},
        ExpansionCase{"nothing_matched_is_left_as_it_is", "*.dat", {"*.dat"}},
        ExpansionCase{"wildcard_in_the_folder_is_left", "*/a.fil", {"*/a.fil"}},
        ExpansionCase{"name_without_wildcards", "a.fil", {"a.fil"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel
