// Text in the system's 8-bit code pages, for lists of names that programs without UTF-8
// wrote: Notepad's "ANSI" (the ANSI code page), cmd's "dir /b >" (the console's, by
// default the OEM code page). Windows only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vostrel {

unsigned ansiCodePage();
unsigned oemCodePage();
// The bytes read in code page codePage, as UTF-16; nothing when a byte stands for no
// character there.
std::optional<std::wstring> fromCodePage(std::string_view bytes, unsigned codePage);

}  // namespace vostrel
