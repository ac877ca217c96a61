// The command line as the system hands it to a program, and what it leaves to the
// program. POSIX gives the arguments as bytes, their wildcards expanded by the shell.
// Windows gives them to wmain as UTF-16, kept as they are: a narrow command line would
// reach the program in the 8-bit code page, with names outside it as "?", and a name
// need not be valid UTF-16 at all. There cmd.exe leaves * and ? to the program, and the
// system's own programs take "/?" for help.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

namespace vostrel {

// The program's own entry, defined by the program that links vostrel_main: the arguments
// after the program's name. What it returns is the exit status.
int programMain(std::span<const std::filesystem::path> arguments);

// Whether argument asks for help in the system's own way: "/?" on Windows; on POSIX
// there is no such way besides the program's own options.
bool isSystemHelp(const std::filesystem::path& argument);

// Whether name matches pattern, whose * stands for any run of characters and ? for one;
// letters compared as the system compares file names.
bool matchesWildcard(const std::filesystem::path::string_type& pattern,
                     const std::filesystem::path::string_type& name);
// What a name given on the command line stands for. On Windows, where its last part has *
// or ?, the matching entries of its folder sorted by name, or the name itself when nothing
// matches (as a shell leaves it); on POSIX always the name itself, the shell having
// expanded what it would.
std::vector<std::filesystem::path> expandWildcards(const std::filesystem::path& name);

}  // namespace vostrel
