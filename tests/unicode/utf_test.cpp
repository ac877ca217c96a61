#include "unicode/utf.h"

#include <gtest/gtest.h>

namespace vostrel::utf {
namespace {

struct CodingCase {
  const char* name;
  std::wstring utf16;  // each wchar_t one UTF-16 unit, on every platform
  std::string utf8;
};

void PrintTo(const CodingCase& c, std::ostream* os) { *os << c.name; }

class utf_coding : public ::testing::TestWithParam<CodingCase> {};

// Well-formed text goes both ways unchanged.
TEST_P(utf_coding, both_ways) {
  EXPECT_EQ(toUtf8(GetParam().utf16), GetParam().utf8);
  EXPECT_EQ(toUtf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    table, utf_coding,
    ::testing::Values(CodingCase{"ascii", L"a.fil", "a.fil"},
                      CodingCase{"cyrillic", {0x0424, 0x0451}, "\xD0\xA4\xD1\x91"},
                      CodingCase{"three_bytes", {0x2013, 0xFFFD}, "\xE2\x80\x93\xEF\xBF\xBD"},
                      CodingCase{"surrogate_pair", {0xD83D, 0xDCC1}, "\xF0\x9F\x93\x81"},
                      CodingCase{"empty", L"", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(utf_coding, lone_surrogates_become_replacements_in_utf8) {
  EXPECT_EQ(toUtf8(std::wstring{L'x', wchar_t(0xD800), L'y'}), "x\xEF\xBF\xBDy");
  EXPECT_EQ(toUtf8(std::wstring{wchar_t(0xDC00)}), "\xEF\xBF\xBD");
  EXPECT_EQ(toUtf8(std::wstring{wchar_t(0xD800)}), "\xEF\xBF\xBD");
}

TEST(utf_coding, bytes_that_are_not_utf8_become_replacements) {
  const std::wstring one{wchar_t(0xFFFD)};
  EXPECT_EQ(toUtf16("\xFF"), one);
  EXPECT_EQ(toUtf16("\xC0\xAF"), one + one);      // an overlong slash
  EXPECT_EQ(toUtf16("\xED\xA0\x80"), one + one + one);  // an encoded surrogate
  EXPECT_EQ(toUtf16("a\xD0"), L"a" + one);         // cut short
}

// What the command line shows of a name: a lone surrogate stays itself, to be escaped.
TEST(utf_coding, next_unit_keeps_a_lone_surrogate) {
  std::wstring text{wchar_t(0xD800), L'a', wchar_t(0xD83D), wchar_t(0xDCC1)};
  std::size_t i = 0;
  EXPECT_EQ(nextUtf16(text, i), char32_t{0xD800});
  EXPECT_EQ(nextUtf16(text, i), char32_t{'a'});
  EXPECT_EQ(nextUtf16(text, i), char32_t{0x1F4C1});
  EXPECT_EQ(i, text.size());
}

}  // namespace
}  // namespace vostrel::utf
