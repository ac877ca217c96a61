// Printing for the commands: whole lines (to a Windows console in UTF-16, elsewhere in
// UTF-8, or in the locale's character set where that is another one, such as KOI8-R),
// paths fit to be shown, and the check that standard output took what was printed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/cli.h"
#include "conversion/conversion_run.h"
#include "platform/console.h"  // standardOutputIsWatched, for the commands that print as they go

namespace vostrel::cli {

// text (UTF-8) in the output's character set.
void print(std::FILE* stream, std::string_view text);
// text as UTF-8 whatever the locale: a JSON document, which is UTF-8 by definition.
void printUtf8(std::FILE* stream, std::string_view text);
void printLine(std::FILE* stream, std::string_view text);
// "vostrel-cli: MESSAGE" on standard error.
void printError(std::string_view message);
// "vostrel-cli: Не прочитан: PATH: REASON" on standard error.
void printNotRead(const std::filesystem::path& path, std::error_code reason);
// The same for a file of a run not taken whole: "vostrel-cli: Пропущен: PATH: REASON" for
// one skipped, "vostrel-cli: Прочитан не полностью: PATH: REASON; where its records stop.
// What to do." for one read in part.
void printNotTaken(const SourceNotTaken& file);
// "vostrel-cli: Не проверен на повторы: PATH: REASON" on standard error.
void printNotSearched(const std::filesystem::path& path, std::error_code reason);

// A path as UTF-8 that cannot break, forge, hide in or reorder a line: control characters
// are written as \n, \t, \r or \xHH (\u0085 for those above 0x7F), format characters and
// the line and paragraph separators (the marks that change the direction of text, U+200B,
// U+FEFF, U+00AD, U+2028...) as \u202E or \U000E0001, bytes that are not UTF-8 as \xHH,
// and on Windows a lone surrogate as \uD800; an empty path as «». Where the output is in
// another character set (KOI8-R), a character that it cannot hold is written as \u00E9
// too. Never throws on any name.
std::string shown(const std::filesystem::path& path);
// The same for text that should be UTF-8.
std::string shownText(std::string_view text);
// shown() for a UTF-8 document, the same whatever the locale.
std::string shownUtf8(const std::filesystem::path& path);

// Writes out standard output; the first error that it met, if any.
std::error_code flushStandardOutput();
// Closes standard output and error as the program ends, reporting a failure to write
// them; gives the exit status, which such a failure makes 1.
ExitStatus closeStandardStreams(ExitStatus status);

}  // namespace vostrel::cli
