/*
 * Takes a list's bytes as a name unchanged, so only UTF-16 text can be refused, when it is not
 * well-formed.
 */
#include "platform/names.h"

#include "unicode/utf.h"

namespace vostrel {

std::optional<std::filesystem::path> nameFromBytes(std::string_view bytes) {
  return std::filesystem::path(std::string(bytes));
}

std::optional<std::filesystem::path> nameFromUtf16(std::wstring_view units) {
  if (!utf::isWellFormedUtf16(units)) return std::nullopt;
  return std::filesystem::path(utf::toUtf8(units));
}

// Empty, since nameFromBytes here accepts whatever it is given and leaves no bytes to retry.
std::vector<unsigned> listCodePages() { return {}; }

// Bytes are the same name in any code page.
std::optional<std::filesystem::path> nameInCodePage(std::string_view bytes, unsigned) {
  return nameFromBytes(bytes);
}

}  // namespace vostrel
