// Where a command's files come from: names on the command line, lists read with
// --files-from, and on Windows the wildcards that cmd.exe leaves to the program.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cli/cli.h"

namespace vostrel::cli {

// A file named on the command line, or a list of them ("-" for standard input).
struct FileSource {
  Argument path;
  bool isList = false;
  friend bool operator==(const FileSource&, const FileSource&) = default;
};

// Why the names of a list are not taken: a list is taken whole or not at all.
enum class ListProblem {
  none,
  empty,          // not one name in it
  nulInLines,     // a NUL in a list of lines: find -print0's, without --null
  cutUtf16,       // UTF-16 with a byte left over
  loneSurrogate,  // UTF-16 with a lone surrogate, where names are bytes of UTF-8
  notUtf8,        // Windows: a UTF-8 BOM, then bytes that are not UTF-8
  inNoCodePage,   // Windows: not UTF-8, and in neither 8-bit code page are its names found
};

struct ListNames {
  std::vector<Argument> names;
  ListProblem problem = ListProblem::none;
  Argument missing;  // inNoCodePage: a name found in neither code page
};

// Whether a file of that name is there; the code page of a list is told by it.
using NameExists = std::function<bool(const Argument&)>;

// The names in a list's bytes: one a line (a CR before the LF is dropped), or each ended
// by NUL; empty names are left out. A UTF-8 BOM is dropped; a UTF-16 BOM (either order)
// makes the list UTF-16. Otherwise the bytes are the names on POSIX, and on Windows they
// are UTF-8 or, where they are not, the ANSI code page or else the OEM one, whichever
// gives names that exist.
ListNames namesInList(std::string_view bytes, bool nullSeparated, const NameExists& exists = {});

// False, reported as a usage error, when a list reads the same pipe, terminal or
// standard input as a list before it: what the first took, the second would never see.
bool listsReadOnce(std::span<const FileSource> sources);

struct GatheredFiles {
  std::vector<Argument> files;
  ExitStatus status = ExitStatus::ok;  // else the exit status for a list refused, already reported
};

// The files in the order given, each list read in its place. A list that cannot be read,
// or read right, stops it all, reported: no file is then given.
GatheredFiles gatherFiles(std::span<const FileSource> sources, bool nullSeparated);

}  // namespace vostrel::cli
