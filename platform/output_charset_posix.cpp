#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <mutex>

#include "platform/output_charset.h"
#include "unicode/utf.h"

namespace vostrel {
namespace {

// The locale's character set, read without changing the program's own locale (the C
// one), which the rest of the program keeps.
std::string localeCharset() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (locale == locale_t{}) return {};
  std::string name = ::nl_langinfo_l(CODESET, locale);
  ::freelocale(locale);
  return name;
}

// UTF-8 to the locale's character set: one conversion that stops at a character it
// lacks, one that puts a likeness in its place.
struct Converter {
  iconv_t exact = reinterpret_cast<iconv_t>(-1);
  iconv_t near = reinterpret_cast<iconv_t>(-1);
  std::mutex lock;

  Converter() {
    const std::string charset = localeCharset();
    // "ANSI_X3.4-1968" is the C and POSIX locales' name for ASCII.
    if (charset.empty() || charset == "UTF-8" || charset == "ANSI_X3.4-1968") return;
    exact = ::iconv_open(charset.c_str(), "UTF-8");
    near = ::iconv_open((charset + "//TRANSLIT").c_str(), "UTF-8");
  }
  bool converts() const {
    return exact != reinterpret_cast<iconv_t>(-1) && near != reinterpret_cast<iconv_t>(-1);
  }
};

Converter& converter() {
  static Converter instance;
  return instance;
}

// Converts in into out with descriptor; false if it met a character that it cannot write
// and the caller asked to be told (exactly), else a "?" stands in for that character.
bool convert(iconv_t descriptor, std::string_view in, std::string& out, bool exactly) {
  ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  char* from = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char buffer[256];
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t done = ::iconv(descriptor, &from, &left, &to, &room);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (errno != EILSEQ) return false;  // a sequence cut short: the input ends
    if (exactly) return false;
    out += '?';
    do ++from, --left;  // past the character, to the next lead byte
    while (left > 0 && (static_cast<unsigned char>(*from) & 0xC0) == 0x80);
  }
  return true;
}

}  // namespace

bool outputIsUtf8() { return !converter().converts(); }

bool outputHolds(char32_t c) {
  if (c < 0x80 || outputIsUtf8()) return true;
  std::string in, out;
  utf::appendUtf8(in, c);
  Converter& use = converter();
  std::lock_guard hold(use.lock);
  return convert(use.exact, in, out, true);
}

std::string toOutputCharset(std::string_view utf8) {
  if (outputIsUtf8()) return std::string(utf8);
  std::string out;
  Converter& use = converter();
  std::lock_guard hold(use.lock);
  convert(use.near, utf8, out, false);
  return out;
}

}  // namespace vostrel
