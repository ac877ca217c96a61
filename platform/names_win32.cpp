/*
 * Reads a list's bytes strictly: those not valid in the encoding tried give nothing, not
 * replacement characters, so that another encoding can be tried.
 */
#include "platform/names.h"

#include <windows.h>

#include <climits>

#include "unicode/utf.h"

namespace vostrel {

std::optional<std::filesystem::path> nameFromBytes(std::string_view bytes) {
  if (!utf::isUtf8(bytes)) return std::nullopt;
  return std::filesystem::path(utf::toUtf16(bytes));
}

std::optional<std::filesystem::path> nameFromUtf16(std::wstring_view units) {
  return std::filesystem::path(std::wstring(units));
}

std::vector<unsigned> listCodePages() { return {::GetACP(), ::GetOEMCP()}; }

std::optional<std::filesystem::path> nameInCodePage(std::string_view bytes, unsigned codePage) {
  // MultiByteToWideChar fails on a length of zero, so empty text is answered before it.
  if (bytes.empty()) return std::filesystem::path();
  // The length is passed as an int, which a larger size would not fit.
  if (bytes.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  // Without a buffer this call only counts the units; the second call must then write exactly as
  // many.
  int units = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring text(static_cast<std::size_t>(units), L'\0');
  if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(),
                            units) != units) {
    return std::nullopt;
  }
  return std::filesystem::path(std::move(text));
}

}  // namespace vostrel
