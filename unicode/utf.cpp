#include "unicode/utf.h"

namespace vostrel::utf {

void appendUtf8(std::string& into, char32_t c) {
  if (c < 0x80) {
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

void appendUtf16(std::wstring& into, char32_t c) {
  if (c < 0x10000) {
    into += static_cast<wchar_t>(c);
  } else {
    into += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    into += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

std::optional<std::pair<char32_t, std::size_t>> decodeUtf8(std::string_view text, std::size_t i) {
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
  if (c < kLeast[length] || c > 0x10FFFF || isSurrogate(c)) return std::nullopt;
  return std::pair{c, length};
}

char32_t nextUtf16(std::wstring_view text, std::size_t& i) {
  char32_t c = static_cast<char32_t>(text[i++]) & 0xFFFF;
  if (c >= 0xD800 && c < 0xDC00 && i < text.size()) {
    char32_t low = static_cast<char32_t>(text[i]) & 0xFFFF;
    if (low >= 0xDC00 && low < 0xE000) {
      ++i;
      return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return c;
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto decoded = decodeUtf8(text, i);
    if (!decoded) return false;
    i += decoded->second;
  }
  return true;
}

std::optional<std::wstring> utf16Units(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::wstring units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    auto first = static_cast<unsigned char>(bytes[i]);
    auto second = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return units;
}

bool isWellFormedUtf16(std::wstring_view units) {
  for (std::size_t i = 0; i < units.size();) {
    if (isSurrogate(nextUtf16(units, i))) return false;
  }
  return true;
}

std::string toUtf8(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size();) {
    char32_t c = nextUtf16(utf16, i);
    appendUtf8(out, isSurrogate(c) ? kReplacement : c);
  }
  return out;
}

std::wstring toUtf16(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto decoded = decodeUtf8(utf8, i);
    appendUtf16(out, decoded ? decoded->first : kReplacement);
    i += decoded ? decoded->second : 1;
  }
  return out;
}

}  // namespace vostrel::utf
