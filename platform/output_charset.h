// The character set that the commands' lines are written in. On Linux the locale's
// (LC_ALL, LC_CTYPE, LANG) where it is not UTF-8, say KOI8-R, so that a terminal set to
// it shows the Russian as Russian. UTF-8 in a UTF-8 locale and in the C locale, which
// says nothing about the terminal: scripts and services that run with LANG unset have
// always had UTF-8, and an ASCII-only output would turn every Russian word into escapes.
// UTF-8 on Windows too, where a console is written in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace vostrel {

// Whether lines go out as UTF-8, as they are (decided once, from the locale).
bool outputIsUtf8();
// Whether c can be written in the output's character set.
bool outputHolds(char32_t c);
// UTF-8 text in the output's character set. A character that it lacks is written as its
// nearest likeness ("«" as "<<", "—" as "-"), or as "?": names are escaped before.
std::string toOutputCharset(std::string_view utf8);

}  // namespace vostrel
