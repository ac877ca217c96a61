/*
 * Checks, in memory and without running the program, how a list's bytes become file names, how a
 * wildcard pattern meets a name, and how the command line becomes an ordered set of sources. The
 * first two are tables: each row goes through one parameterized body and its name field becomes
 * part of the test's name, so it must be unique in its table and hold only letters, digits and
 * underscores. The argument tests call the parser directly and compare what it returns.
 */
#include "cli/file_list.h"

#include <gtest/gtest.h>

#include "cli/commands.h"

namespace vostrel::cli {
namespace {

std::vector<Argument> arguments(std::initializer_list<const char*> texts) {
  std::vector<Argument> args;
  for (const char* t : texts) args.emplace_back(t);
  return args;
}

struct ListCase {
  const char* name;
  // A view keeps its own length, so a row can hold NUL bytes, but only if its literal ends in sv:
  // a plain literal is cut at the first NUL.
  std::string_view bytes;
  bool nullSeparated;
  std::vector<const char*> names;
};

// GoogleTest calls this to show a failed row by name instead of dumping its bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class file_list_names : public ::testing::TestWithParam<ListCase> {};

TEST_P(file_list_names, split_as_the_list_says) {
  std::vector<Argument> expected;
  for (const char* n : GetParam().names) expected.emplace_back(n);
  EXPECT_EQ(namesInList(GetParam().bytes, GetParam().nullSeparated), expected);
}

using namespace std::string_view_literals;

// A line that is empty once its CR is dropped gives no name, as the second one in
// "\n\r\na.fil\n\n". With NUL as separator, CR and LF belong to the name, and the empty name
// between the last two NULs is left out.
INSTANTIATE_TEST_SUITE_P(
    table, file_list_names,
    ::testing::Values(
        ListCase{"lines", "a.fil\nb.fil\n", false, {"a.fil", "b.fil"}},
        ListCase{"no_last_line_end", "a.fil\nb.fil", false, {"a.fil", "b.fil"}},
        ListCase{"crlf", "a.fil\r\nb.fil\r\n", false, {"a.fil", "b.fil"}},
        ListCase{"empty_lines_left_out", "\n\r\na.fil\n\n", false, {"a.fil"}},
        ListCase{"spaces_and_quotes_kept", " a b.fil \n'c'\"d\"\\.fil\n", false,
                 {" a b.fil ", "'c'\"d\"\\.fil"}},
        ListCase{"only_the_last_cr_dropped", "a\r\r\n", false, {"a\r"}},
        ListCase{"nul_ended", "a\nb.fil\0c\r\0\0"sv, true, {"a\nb.fil", "c\r"}},
        ListCase{"nul_without_last_nul", "a.fil\0b.fil"sv, true, {"a.fil", "b.fil"}},
        ListCase{"empty", "", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WildcardCase {
  const char* name;
  const char* pattern;
  const char* file;
  bool matches;
};

void PrintTo(const WildcardCase& c, std::ostream* os) { *os << c.name; }

class file_list_wildcard : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(file_list_wildcard, matches_as_a_shell_would) {
  EXPECT_EQ(matchesWildcard(Argument(GetParam().pattern).native(),
                            Argument(GetParam().file).native()),
            GetParam().matches);
}

// In "xaybzab" the first b after an a leaves "zab" over, so the second star must stretch to the
// last b.
INSTANTIATE_TEST_SUITE_P(
    table, file_list_wildcard,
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
TEST(file_list_wildcard, letters_compared_without_case) {
  EXPECT_TRUE(matchesWildcard(L"*.FIL", L"ama.fil"));
  EXPECT_TRUE(matchesWildcard(L"\x0424*", L"\x0444.fil"));  // Ф and ф
}
#endif

TEST(file_list_arguments, lists_and_names_keep_their_order) {
  auto parsed = parseArguments(
      Command::inspect, arguments({"a.fil", "--files-from", "one", "b.fil", "--files-from=two",
                                   "--null", "--", "--files-from"}));
  // Stops the test here on failure, since the lines below dereference the result.
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->nullSeparated);
  // True marks a list to read, false a file; after "--" even "--files-from" is a plain file name.
  std::vector<FileSource> expected{{"a.fil", false}, {"one", true},           {"b.fil", false},
                                   {"two", true},    {"--files-from", false}};
  EXPECT_EQ(parsed->sources, expected);
}

TEST(file_list_arguments, standard_input_read_once_only) {
  // Both spellings of the option count towards the one read of standard input.
  EXPECT_FALSE(parseArguments(Command::merge,
                              arguments({"--files-from", "-", "--files-from=-"})));
  EXPECT_FALSE(parseArguments(Command::check, arguments({"--files-from"})));
  EXPECT_FALSE(parseArguments(Command::duplicates, arguments({"--null"})));
}

}  // namespace
}  // namespace vostrel::cli
