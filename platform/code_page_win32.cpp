/*
 * Converts 8-bit text to UTF-16 in two passes, one counting the units and one filling a string of
 * that size.
 */
#include "platform/code_page.h"

#include <windows.h>

#include <climits>

namespace vostrel {

unsigned ansiCodePage() { return ::GetACP(); }

unsigned oemCodePage() { return ::GetOEMCP(); }

std::optional<std::wstring> fromCodePage(std::string_view bytes, unsigned codePage) {
  // MultiByteToWideChar fails on a length of 0, so an empty text is answered here.
  if (bytes.empty()) return std::wstring();
  // The length is passed as an int.
  if (bytes.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  int units = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring text(static_cast<std::size_t>(units), L'\0');
  if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(),
                            units) != units) {
    return std::nullopt;
  }
  return text;
}

}  // namespace vostrel
