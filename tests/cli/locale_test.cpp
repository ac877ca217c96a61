// The commands' lines in the locale's character set: KOI8-R where the locale says so,
// names that it cannot hold escaped; UTF-8 as before in UTF-8 locales and the C locale.
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_folder.h"
#include "messages/texts.h"

namespace vostrel {
namespace {

// The text in KOI8-R, exactly (the test's own text holds only what it can).
std::string koi8r(const std::string& utf8) {
  iconv_t descriptor = ::iconv_open("KOI8-R", "UTF-8");
  std::string out(utf8.size(), '\0');
  char* from = const_cast<char*>(utf8.data());
  char* to = out.data();
  std::size_t left = utf8.size(), room = out.size();
  const bool whole = ::iconv(descriptor, &from, &left, &to, &room) == 0;
  ::iconv_close(descriptor);
  EXPECT_TRUE(whole) << utf8;
  out.resize(out.size() - room);
  return out;
}

// A folder with ru_RU.KOI8-R compiled in, for LOCPATH: no locale is installed on the
// system for the test.
const std::filesystem::path* koi8rLocales() {
  static test::TempDir folder;
  static const bool made = [] {
    const std::string command =
        "localedef -f KOI8-R -i ru_RU '" + (folder / "ru_RU.KOI8-R").string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }();
  return made ? &folder.path() : nullptr;
}

struct LocaleCase {
  const char* name;
  const char* lang;  // nullptr: LANG and every LC_ variable unset
  bool koi8r;
};

class cli_locale : public test::CliFolder, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(cli_locale, writes_a_message_and_a_name_in_the_locales_character_set) {
  const LocaleCase& row = GetParam();
  const std::filesystem::path* locales = koi8rLocales();
  if (row.koi8r && locales == nullptr) {
    GTEST_SKIP() << "localedef could not make ru_RU.KOI8-R (is the locales package here?)";
  }
  const std::string where = locales ? locales->string() : "";
  auto r = vostrel({"merge", "ёж日é.fil"}, {.inChild = [&] {
                     for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG"}) {
                       ::unsetenv(name);
                     }
                     if (row.lang) ::setenv("LANG", row.lang, 1);
                     ::setenv("LOCPATH", where.c_str(), 1);
                   }});
  EXPECT_EQ(r.status, 1);
  // KOI8-R holds ё and ж; a name's 日 and é become escapes, never a likeness or "?".
  const std::string name = row.koi8r ? "ёж\\u65E5\\u00E9.fil" : "ёж日é.fil";
  const std::string line =
      "vostrel-cli: " + std::string(text::kNotRead) + name + ": " +
      text::reason(std::make_error_code(std::errc::no_such_file_or_directory)) + "\n";
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), row.koi8r ? koi8r(name + "\n") : name + "\n");
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), row.koi8r ? koi8r(line) : line);
}

INSTANTIATE_TEST_SUITE_P(table, cli_locale,
                         ::testing::Values(LocaleCase{"koi8_r", "ru_RU.KOI8-R", true},
                                           LocaleCase{"utf8", "C.UTF-8", false},
                                           LocaleCase{"c_locale_with_lang_unset", nullptr, false},
                                           LocaleCase{"posix", "POSIX", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel
