// A file's name from the text of a list of names, as the system keeps names. POSIX keeps
// them as bytes, so a list's bytes are its names, whatever they are. Windows keeps them
// as UTF-16: a list's bytes are UTF-8 or, from programs without it, in one of the 8-bit
// code pages: Notepad's "ANSI" (the ANSI code page), cmd's "dir /b >" (the console's, by
// default the OEM code page).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vostrel {

// The name that bytes of a list stand for: the bytes themselves on POSIX; on Windows
// their UTF-8, nothing where they are not UTF-8.
std::optional<std::filesystem::path> nameFromBytes(std::string_view bytes);
// The name that UTF-16 units of a list stand for: on Windows the units as they stand,
// well-formed or not; on POSIX their UTF-8, nothing for a lone surrogate, which UTF-8
// cannot hold.
std::optional<std::filesystem::path> nameFromUtf16(std::wstring_view units);

// The code pages to read bytes in that are no name as they are, the likelier first: on
// Windows the ANSI one, as the code page of the programs with windows, then the OEM one;
// none on POSIX, where bytes are always a name.
std::vector<unsigned> listCodePages();
// The bytes read in code page codePage; nothing when a byte stands for no character there.
std::optional<std::filesystem::path> nameInCodePage(std::string_view bytes, unsigned codePage);

}  // namespace vostrel
