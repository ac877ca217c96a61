// Where a command's files come from: names on the command line, lists read with
// --files-from, and on Windows the wildcards that cmd.exe leaves to the program.
#pragma once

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

// The names in a list's bytes: one a line (a CR before the LF is dropped), or each ended
// by NUL; empty names are left out. On Windows the bytes are UTF-8, a leading BOM too.
std::vector<Argument> namesInList(std::string_view bytes, bool nullSeparated);

// Whether name matches pattern, whose * stands for any run of characters and ? for one;
// letters compared as the system compares file names.
bool matchesWildcard(const Argument::string_type& pattern, const Argument::string_type& name);
// What a name with * or ? in its last part stands for: the matching entries of its
// folder, sorted by name, or the name itself when nothing matches (as a shell leaves it).
std::vector<Argument> expandWildcards(const Argument& name);

// The files in the order given, each list read in its place; reports what could not
// be read and gives nothing then.
std::optional<std::vector<Argument>> gatherFiles(std::span<const FileSource> sources,
                                                 bool nullSeparated);

}  // namespace vostrel::cli
