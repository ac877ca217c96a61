/*
 * Runs two steps of taking file lists directly, without starting the program: namesInList, which
 * splits a list's bytes into file names, and parseArguments, which turns a command line into an
 * ordered row of files and lists or refuses it. Tables of cases feed the parameterised tests, each
 * row giving the input beside the exact names, problem or message expected. Names are compared as
 * Argument, whose form differs between Windows and other systems, so expected names go through
 * nameOf, and the lone surrogate has a separate test for each side.
 */
#include "cli/file_list.h"

#include <gtest/gtest.h>

#include "arguments.h"
#include "cli/commands.h"
#include "messages/cli_texts.h"
#include "unicode/utf.h"

namespace vostrel::cli {
namespace {

// A name given as UTF-8, as the system would hold it.
Argument nameOf(const char* utf8) {
#ifdef _WIN32
  return Argument(utf::toUtf16(utf8));
#else
  return Argument(utf8);
#endif
}

struct ListCase {
  const char* name;
  // Rows with a NUL in their bytes need the sv suffix: a view made from a plain literal ends at
  // the first NUL, and the rest would never be tested.
  std::string_view bytes;
  bool nullSeparated;
  std::vector<const char*> names;  // as UTF-8
  // Rows that should succeed leave this out; refused rows set it and expect no names.
  ListProblem problem = ListProblem::none;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// The table's tests run under table/file_list_names, so the plain TESTs below can share the name
// without mixing fixtures.
class file_list_names : public ::testing::TestWithParam<ListCase> {};

// Every name given here exists, so that on Windows a code page is never in doubt.
TEST_P(file_list_names, split_as_the_list_says) {
  std::vector<Argument> expected;
  for (const char* n : GetParam().names) expected.push_back(nameOf(n));
  auto list = namesInList(GetParam().bytes, GetParam().nullSeparated,
                          [](const Argument&) { return true; });
  // Both are compared for every row, so a refused list must not hand back the names found before
  // its fault.
  EXPECT_EQ(list.names, expected);
  EXPECT_EQ(list.problem, GetParam().problem);
}

using namespace std::string_view_literals;

// "ама" in UTF-8, UTF-16LE and UTF-16BE.
#define AMA_UTF8 "\xD0\xB0\xD0\xBC\xD0\xB0"
// A macro, not a constant, so that it joins the literals beside it, and one sv after the last
// covers them all.
#define AMA_LE "\x30\x04\x3C\x04\x30\x04"
#define AMA_BE "\x04\x30\x04\x3C\x04\x30"

// Some literals are split after an escape because \x takes every hex digit that follows: \xBF and
// then b would be read as one number. In UTF-16 the unit is two bytes, so the zero half of a
// letter is no separator. The pair D83D DCC1 gives 0x10000 + (0x3D << 10) + 0xC1 = U+1F4C1, in
// UTF-8 F0 9F 93 81.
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
        ListCase{"empty", "", false, {}, ListProblem::empty},
        ListCase{"only_line_ends", "\n\r\n", false, {}, ListProblem::empty},
        ListCase{"nul_in_lines", "a.fil\0b.fil\0"sv, false, {}, ListProblem::nulInLines},
        ListCase{"nul_in_a_line", "a.fil\nb\0.fil\n"sv, false, {}, ListProblem::nulInLines},
        ListCase{"utf8_bom", "\xEF\xBB\xBF" AMA_UTF8 ".fil\r\nb.fil\r\n", false,
                 {AMA_UTF8 ".fil", "b.fil"}},
        ListCase{"utf8_bom_alone", "\xEF\xBB\xBF", false, {}, ListProblem::empty},
        ListCase{"bom_only_at_the_start", "a.fil\n\xEF\xBB\xBF" "b.fil\n", false,
                 {"a.fil", "\xEF\xBB\xBF" "b.fil"}},
        ListCase{"utf16le_crlf", "\xFF\xFE" AMA_LE ".\0f\0i\0l\0\r\0\n\0b\0\r\0\n\0"sv, false,
                 {AMA_UTF8 ".fil", "b"}},
        ListCase{"utf16be", "\xFE\xFF" AMA_BE "\0\n\0b"sv, false, {AMA_UTF8, "b"}},
        ListCase{"utf16le_nul_ended", "\xFF\xFE" AMA_LE "\0\0b\0\n\0\0\0"sv, true,
                 {AMA_UTF8, "b\n"}},
        ListCase{"utf16_pair", "\xFF\xFE\x3D\xD8\xC1\xDC"sv, false, {"\xF0\x9F\x93\x81"}},
        ListCase{"utf16_nul_in_lines", "\xFF\xFE" "a\0\0\0b\0"sv, false, {},
                 ListProblem::nulInLines},
        ListCase{"utf16_cut_short", "\xFF\xFE" "a\0b"sv, false, {}, ListProblem::cutUtf16},
        ListCase{"utf16_bom_alone", "\xFE\xFF", false, {}, ListProblem::empty}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// A Windows name is UTF-16 as it stands, well-formed or not.
TEST(file_list_names, utf16_lone_surrogate_is_a_windows_name) {
  // After the mark, the bytes 00 D8 are the unit D800, low byte first, and x follows it where a
  // low surrogate would have to stand.
  auto list = namesInList("\xFF\xFE\x00\xD8x\0"sv, false);
  EXPECT_EQ(list.problem, ListProblem::none);
  EXPECT_EQ(list.names, std::vector<Argument>{Argument(std::wstring{wchar_t(0xD800), L'x'})});
}
#else
// Bytes of UTF-8 cannot hold a lone surrogate; bytes that are not UTF-8 are names here.
TEST(file_list_names, utf16_lone_surrogate_is_refused_where_names_are_bytes) {
  EXPECT_EQ(namesInList("\xFF\xFE\x00\xD8x\0"sv, false).problem, ListProblem::loneSurrogate);
  auto bytes = namesInList("\xE0\xEC\xE0.fil\n\xA0\xAC\xA0.fil\n", false);
  // The outer parentheses keep the comma between the two names from splitting the macro's
  // arguments.
  EXPECT_EQ(bytes.names, (std::vector<Argument>{"\xE0\xEC\xE0.fil", "\xA0\xAC\xA0.fil"}));
}
#endif

TEST(file_list_arguments, lists_and_names_keep_their_order) {
  // Both spellings, a separate value and one after =, must give the same kind of source. After --
  // the last --files-from is a plain file name.
  auto parsed = parseArguments(
      Command::inspect, arguments({"a.fil", "--files-from", "one", "b.fil", "--files-from=two",
                                   "--null", "--", "--files-from"}));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->nullSeparated);
  std::vector<FileSource> expected{{"a.fil", false}, {"one", true},           {"b.fil", false},
                                   {"two", true},    {"--files-from", false}};
  EXPECT_EQ(parsed->sources, expected);
}

struct UsageCase {
  const char* name;
  Command command;
  std::vector<const char*> args;
  std::string_view message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class file_list_usage : public ::testing::TestWithParam<UsageCase> {};

// Refused before anything is read, with the line that says why.
TEST_P(file_list_usage, is_refused_with_its_message) {
  const auto& c = GetParam();
  std::vector<Argument> args(c.args.begin(), c.args.end());
  ::testing::internal::CaptureStderr();
  // The message is written during this call, so the capture has to start before it.
  EXPECT_FALSE(parseArguments(c.command, args));
  const std::string err = ::testing::internal::GetCapturedStderr();
#ifndef _WIN32  // there a console, when there is one, takes the line past the capture
  // The added line end makes the message match up to the end of its line, while a prefix before it
  // stays free.
  EXPECT_NE(err.find(std::string(c.message) + "\n"), std::string::npos) << err;
#endif
}

// Standard input counts as repeated in either spelling and with another list in between. --null
// alone names no source, so it ends as no files at all.
INSTANTIATE_TEST_SUITE_P(
    table, file_list_usage,
    ::testing::Values(
        UsageCase{"standard_input_read_once_only",
                  Command::merge,
                  {"--files-from", "-", "--files-from=-"},
                  text::kInputTwice},
        UsageCase{"standard_input_once_among_other_lists",
                  Command::duplicates,
                  {"--files-from=-", "--files-from", "a.txt", "--files-from", "-"},
                  text::kInputTwice},
        UsageCase{
            "list_option_without_its_list", Command::check, {"--files-from"}, text::kListMissing},
        UsageCase{
            "null_without_any_list_or_file", Command::duplicates, {"--null"}, text::kNoFiles}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel::cli
