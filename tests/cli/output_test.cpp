#include "cli/output.h"

#include <gtest/gtest.h>

#include "arguments.h"
#include "cli/commands.h"

namespace vostrel::cli {
namespace {

struct ShownCase {
  const char* name;
  std::string_view text;
  std::string_view shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class cli_shown : public ::testing::TestWithParam<ShownCase> {};

// A name can hold any byte but "/" and NUL: none of them may break or forge a line.
TEST_P(cli_shown, escapes_what_would_break_a_line) {
  EXPECT_EQ(shownText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    table, cli_shown,
    ::testing::Values(ShownCase{"plain", "Папка/Файл один.fil", "Папка/Файл один.fil"},
                      ShownCase{"forged_line", "x\nОбработано блоков: 999\ny.fil",
                                "x\\nОбработано блоков: 999\\ny.fil"},
                      ShownCase{"tab_and_return", "a\tb\rc", "a\\tb\\rc"},
                      ShownCase{"other_controls", "\x01\x1b[31m\x7f", "\\x01\\x1B[31m\\x7F"},
                      ShownCase{"c1_control", "a\xc2\x85z", "a\\u0085z"},
                      ShownCase{"not_utf8", "\xff\xfe.fil", "\\xFF\\xFE.fil"},
                      ShownCase{"cut_sequence", "\xd0", "\\xD0"},
                      ShownCase{"overlong_slash", "\xc0\xaf", "\\xC0\\xAF"},
                      ShownCase{"encoded_surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                      ShownCase{"four_bytes", "\xf0\x9f\x93\x81", "\xf0\x9f\x93\x81"},
                      // "evil\u202Elif.exe" shows as "evilexe.fil" in a terminal.
                      ShownCase{"right_to_left_override", "evil\u202Elif.exe",
                                "evil\\u202Elif.exe"},
                      ShownCase{"embeddings_and_pop", "\u202A\u202B\u202C\u202D",
                                "\\u202A\\u202B\\u202C\\u202D"},
                      ShownCase{"isolates", "a\u2066\u2067\u2068\u2069z",
                                "a\\u2066\\u2067\\u2068\\u2069z"},
                      ShownCase{"direction_marks", "\u200E\u200F\u061C",
                                "\\u200E\\u200F\\u061C"},
                      ShownCase{"line_and_paragraph_separators", "a\u2028b\u2029c",
                                "a\\u2028b\\u2029c"},
                      ShownCase{"invisible_format_characters", "a\u200B\uFEFF\u00AD\u200D\u2060z",
                                "a\\u200B\\uFEFF\\u00AD\\u200D\\u2060z"},
                      ShownCase{"format_characters_of_scripts", "\u0600\u06DD\u070F\u180E\u206A",
                                "\\u0600\\u06DD\\u070F\\u180E\\u206A"},
                      ShownCase{"format_characters_above_the_bmp", "\U000110BD\U0001D173\U000E0001\U000E007F",
                                "\\U000110BD\\U0001D173\\U000E0001\\U000E007F"},
                      // Letters, spaces and unassigned code points beside them stay as they are.
                      ShownCase{"neighbours_kept", "\u2065\u0645\u00A0\u00AE\u200A\uFFFC\U000E0080",
                                "\u2065\u0645\u00A0\u00AE\u200A\uFFFC\U000E0080"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(cli_shown, empty_path_is_quoted) { EXPECT_EQ(shown(std::filesystem::path()), "«»"); }

#ifdef _WIN32
// NTFS keeps any sequence of 16-bit units; a lone surrogate is shown, not thrown on.
TEST(cli_shown, wide_names_with_lone_surrogates) {
  EXPECT_EQ(shown(std::filesystem::path(L"x\xD800y.fil")), "x\\uD800y.fil");
  EXPECT_EQ(shown(std::filesystem::path(L"\xDC00")), "\\uDC00");
  EXPECT_EQ(shown(std::filesystem::path(L"\xD83D\xDCC1 \x0424\n")), "\xf0\x9f\x93\x81 Ф\\n");
  EXPECT_EQ(shown(std::filesystem::path(L"a\x202E\x2067.fil")), "a\\u202E\\u2067.fil");
}
#else
TEST(cli_shown, paths_as_their_bytes) {
  EXPECT_EQ(shown(std::filesystem::path("x\ny\xff.fil")), "x\\ny\\xFF.fil");
}
#endif

TEST(cli_arguments, folders_repeat_and_glue) {
  auto parsed = parseArguments(Command::merge, arguments({"-C", "a", "-Cb", "--", "-C", "x.fil"}));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->directories, arguments({"a", "b"}));
  std::vector<FileSource> expected{{"-C", false}, {"x.fil", false}};
  EXPECT_EQ(parsed->sources, expected);
}

TEST(cli_arguments, help_wins_over_missing_files) {
  auto parsed = parseArguments(Command::check, arguments({"--help"}));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->help);
}

}  // namespace
}  // namespace vostrel::cli
