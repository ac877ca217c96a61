#include "cli/output.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "cli/cli.h"
#include "messages/texts.h"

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

void appendShown(std::string& into, char32_t c) {
  if (c == '\n') {
    into += "\\n";
  } else if (c == '\t') {
    into += "\\t";
  } else if (c == '\r') {
    into += "\\r";
  } else if (c < 0x20 || c == 0x7F) {
    escape(into, static_cast<unsigned>(c), "\\x%02X");
  } else if ((c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c < 0xE000)) {
    escape(into, static_cast<unsigned>(c), "\\u%04X");
  } else if (c < 0x80) {
    into += static_cast<char>(c);
  } else if (c < 0x800) {
    into += static_cast<char>(0xC0 | (c >> 6));
    into += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    into += static_cast<char>(0xE0 | (c >> 12));
    into += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    into += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    into += static_cast<char>(0xF0 | (c >> 18));
    into += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    into += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    into += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point that starts text at i and its length, or nothing when the bytes there
// are not well-formed UTF-8 (overlong forms and surrogates included).
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char first = byte(i);
  if (first < 0x80) return std::pair{char32_t{first}, std::size_t{1}};
  std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
  if (length == 0 || first > 0xF4 || i + length > text.size()) return std::nullopt;
  char32_t c = first & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
  return std::pair{c, length};
}

}  // namespace

void print(std::FILE* stream, std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) note(stream);
}

void printLine(std::FILE* stream, std::string_view text) {
  print(stream, text);
  if (std::fputc('\n', stream) == EOF) note(stream);
}

void printError(std::string_view message) {
  print(stderr, "vostrel-cli: ");
  printLine(stderr, message);
}

void printNotRead(const std::filesystem::path& path, std::error_code reason) {
  printError(std::string(text::kNotRead) + shown(path) + ": " + text::reason(reason));
}

void printSkipped(const std::filesystem::path& path, std::error_code reason) {
  printError(std::string(text::kSkipped) + shown(path) + ": " + text::reason(reason));
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::string shownText(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    if (auto decoded = decode(text, i)) {
      appendShown(result, decoded->first);
      i += decoded->second;
    } else {
      escape(result, static_cast<unsigned char>(text[i]), "\\x%02X");
      ++i;
    }
  }
  return result;
}

std::string shown(const std::filesystem::path& path) {
#ifdef _WIN32
  // UTF-16 as the system keeps it, which need not be well-formed.
  const std::wstring& text = path.native();
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] < 0xE000;
    if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    appendShown(result, c);
  }
  return result;
#else
  return shownText(path.native());
#endif
}

bool standardOutputIsWatched() {
#ifdef _WIN32
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  switch (::GetFileType(out)) {
    case FILE_TYPE_DISK:
      return false;
    case FILE_TYPE_CHAR:  // the console, or NUL
      return ::GetConsoleMode(out, &mode) != 0;
    default:
      return true;
  }
#else
  struct stat out, null;
  if (::fstat(1, &out) != 0) return true;
  if (S_ISREG(out.st_mode)) return false;
  return !(S_ISCHR(out.st_mode) && ::stat("/dev/null", &null) == 0 && out.st_rdev == null.st_rdev);
#endif
}

std::error_code flushStandardOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) note(stdout);
  return outError;
}

int closeStandardStreams(int status) {
  if (std::fclose(stdout) != 0) note(stdout);
  if (outError) {
    printError("ошибка записи в стандартный вывод: " + text::reason(outError));
    status = kOutputFailed;
  }
  if (std::fclose(stderr) != 0) note(stderr);
  return errError ? kOutputFailed : status;
}

}  // namespace vostrel::cli
