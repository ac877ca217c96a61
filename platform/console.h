// How the commands' text reaches whoever reads it. A Windows console takes characters:
// written in UTF-16 it shows them whatever its code page, which is then left as the user
// set it, where bytes through the C library come out garbled. A file, a pipe, and a
// terminal on POSIX take the bytes, which the caller writes through the C library.
#pragma once

#include <cstdio>
#include <string_view>

namespace vostrel {

enum class ConsoleWrite {
  notConsole,  // stream takes bytes: nothing was written
  written,
  failed,  // the console refused the text
};

// Writes UTF-8 text to the console behind stream (standard output or error), where that
// is one that takes characters.
ConsoleWrite writeConsole(std::FILE* stream, std::string_view utf8);

// Whether someone may be reading standard output line by line as it comes: a terminal,
// a pipe, a socket. A regular file or the null device is read, if at all, afterwards.
bool standardOutputIsWatched();

// Makes standard input give the bytes it holds, as they are: on Windows the C library
// would drop the CR of each CR LF and end the input at a 0x1A.
void readStandardInputAsBytes();

}  // namespace vostrel
