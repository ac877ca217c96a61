// UTF-8 and UTF-16, coded by hand in one place for the command line and the window: what
// the system's converters make of a name that is not well-formed differs between
// versions of Windows, and a file name need not be well-formed at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vostrel::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

inline bool isSurrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

// Appends the UTF-8 bytes of c, a surrogate too (the caller decides whether to let one
// through).
void appendUtf8(std::string& into, char32_t c);
// Appends c in UTF-16: a pair of surrogates above 0xFFFF.
void appendUtf16(std::wstring& into, char32_t c);

// The code point that starts text at i and its length in bytes, or nothing when the
// bytes there are not well-formed UTF-8 (overlong forms and surrogates included).
std::optional<std::pair<char32_t, std::size_t>> decodeUtf8(std::string_view text, std::size_t i);
// The code point at text[i], moving i past it: a surrogate pair as one code point, a
// lone surrogate as itself. Each wchar_t is taken as one UTF-16 unit.
char32_t nextUtf16(std::wstring_view text, std::size_t& i);

// Whether every byte of text is part of well-formed UTF-8.
bool isUtf8(std::string_view text);
// The UTF-16 units of bytes, two to a unit, little- or big-endian, each in one wchar_t as
// nextUtf16 takes them; nothing when a byte is left over.
std::optional<std::wstring> utf16Units(std::string_view bytes, bool bigEndian);
// Whether units hold no lone surrogate.
bool isWellFormedUtf16(std::wstring_view units);

// Whole texts, with U+FFFD for what is not well-formed.
std::string toUtf8(std::wstring_view utf16);
std::wstring toUtf16(std::string_view utf8);

}  // namespace vostrel::utf
