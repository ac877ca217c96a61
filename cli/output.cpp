#include "cli/output.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "cli/cli.h"
#include "messages/cli_texts.h"
#include "messages/texts.h"
#include "platform/console.h"
#include "platform/output_charset.h"
#include "unicode/utf.h"

namespace vostrel::cli {
namespace {

std::error_code outError;
std::error_code errError;

void note(std::FILE* stream) {
  auto& error = stream == stdout ? outError : stream == stderr ? errError : outError;
  if (!error) error = {errno ? errno : EIO, std::generic_category()};
}

void escape(std::string& into, unsigned value, const char* format) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  into += text;
}

// Unicode's format characters (Cf) and the line and paragraph separators (Zl, Zp), as of
// Unicode 15.1: they break a line (U+2028), reorder what a terminal shows around them
// (U+202E), or hide in a name unseen (U+200B, U+FEFF, the soft hyphen U+00AD).
struct CodeRange {
  char32_t first;
  char32_t last;
};
constexpr CodeRange kFormatOrSeparator[] = {
    {0x00AD, 0x00AD}, {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F}, {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F}, {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool isFormatOrSeparator(char32_t c) {
  auto after = std::upper_bound(std::begin(kFormatOrSeparator), std::end(kFormatOrSeparator), c,
                                [](char32_t v, const CodeRange& r) { return v < r.first; });
  return after != std::begin(kFormatOrSeparator) && c <= std::prev(after)->last;
}

// forOutput: a character that the output's character set lacks is escaped too.
void appendShown(std::string& into, char32_t c, bool forOutput) {
  if (c == '\n') {
    into += "\\n";
  } else if (c == '\t') {
    into += "\\t";
  } else if (c == '\r') {
    into += "\\r";
  } else if (c < 0x20 || c == 0x7F) {
    escape(into, static_cast<unsigned>(c), "\\x%02X");
  } else if ((c >= 0x80 && c < 0xA0) || utf::isSurrogate(c) || isFormatOrSeparator(c) ||
             (forOutput && !outputHolds(c))) {
    escape(into, static_cast<unsigned>(c), c > 0xFFFF ? "\\U%08X" : "\\u%04X");
  } else {
    utf::appendUtf8(into, c);
  }
}

std::string shownIn(std::string_view text, bool forOutput) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Printable ASCII, most of a usual name, is shown as it is, a run at a time: a line
    // goes out for every file merged.
    std::size_t plain = i;
    while (plain < text.size() && text[plain] >= 0x20 && text[plain] < 0x7F) ++plain;
    if (plain > i) {
      result.append(text, i, plain - i);
      i = plain;
    } else if (auto decoded = utf::decodeUtf8(text, i)) {
      appendShown(result, decoded->first, forOutput);
      i += decoded->second;
    } else {
      escape(result, static_cast<unsigned char>(text[i]), "\\x%02X");
      ++i;
    }
  }
  return result;
}

// A name as the system keeps it: the path's type picks the overload, and leaves the
// other unused. UTF-16 as Windows keeps it, which need not be well-formed.
[[maybe_unused]] std::string shownName(const std::wstring& units, bool forOutput) {
  std::string result;
  for (std::size_t i = 0; i < units.size();) {
    appendShown(result, utf::nextUtf16(units, i), forOutput);
  }
  return result;
}

// A name of bytes as POSIX keeps it, UTF-8 or not.
[[maybe_unused]] std::string shownName(const std::string& bytes, bool forOutput) {
  return shownIn(std::string_view(bytes), forOutput);
}

std::string shownIn(const std::filesystem::path& path, bool forOutput) {
  if (path.empty()) return "«»";
  return shownName(path.native(), forOutput);
}

// The bytes as they are, on a file, a pipe or a terminal.
void write(std::FILE* stream, std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) note(stream);
  // A message goes out at once, before the lines that follow it on standard output, also
  // where the C library buffers standard error.
  if (stream == stderr && std::fflush(stderr) != 0) note(stream);
}

}  // namespace

void print(std::FILE* stream, std::string_view text) {
  if (outputIsUtf8()) {
    printUtf8(stream, text);
  } else {
    write(stream, toOutputCharset(text));
  }
}

void printUtf8(std::FILE* stream, std::string_view text) {
  switch (writeConsole(stream, text)) {
    case ConsoleWrite::notConsole:
      write(stream, text);
      break;
    case ConsoleWrite::written:
      break;
    case ConsoleWrite::failed:
      note(stream);
      break;
  }
}

void printLine(std::FILE* stream, std::string_view text) {
  print(stream, std::string(text) + '\n');
}

void printError(std::string_view message) {
  print(stderr, "vostrel-cli: ");
  printLine(stderr, message);
}

void printNotRead(const std::filesystem::path& path, std::error_code reason) {
  printError(std::string(text::kNotRead) + shown(path) + ": " + text::reason(reason));
}

void printNotTaken(const SourceNotTaken& file) {
  printError(std::string(text::notTakenPrefix(file)) + shown(file.path) + ": " +
             text::notTakenReason(file));
}

void printNotSearched(const std::filesystem::path& path, std::error_code reason) {
  printError(std::string(text::kNotSearched) + shown(path) + ": " + text::reason(reason));
}

std::string shownText(std::string_view text) { return shownIn(text, true); }

std::string shown(const std::filesystem::path& path) { return shownIn(path, true); }

std::string shownUtf8(const std::filesystem::path& path) { return shownIn(path, false); }

std::error_code flushStandardOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) note(stdout);
  return outError;
}

ExitStatus closeStandardStreams(ExitStatus status) {
  if (std::fclose(stdout) != 0) note(stdout);
  if (outError) {
    printError(std::string(text::kOutputNotWritten) + text::reason(outError));
    status = ExitStatus::failed;
  }
  if (std::fclose(stderr) != 0) note(stderr);
  return errError ? ExitStatus::failed : status;
}

}  // namespace vostrel::cli
