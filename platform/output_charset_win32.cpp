/*
 * Treats the output as UTF-8 throughout, so text comes back as an unchanged copy.
 */
#include "platform/output_charset.h"

namespace vostrel {

bool outputIsUtf8() { return true; }

bool outputHolds(char32_t) { return true; }

std::string toOutputCharset(std::string_view utf8) { return std::string(utf8); }

}  // namespace vostrel
