// The commands of vostrel-cli and the parsing of their arguments.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/file_list.h"
#include "conversion/conversion_run.h"

namespace vostrel::cli {

enum class Command { merge, check, inspect, duplicates };
inline constexpr Command kCommands[] = {Command::merge, Command::check, Command::inspect,
                                        Command::duplicates};
// "merge", "check", …, as the command line names the command.
std::string_view commandName(Command command);

struct Arguments {
  std::vector<Argument> directories;  // -C, each taken from the one before
  bool records = false;               // --records
  bool duplicates = false;            // --duplicates
  bool reportDuplicates = false;      // --report-duplicates
  bool verify = false;                // merge --verify
  bool json = false;                  // --json: one JSON document instead of the lines
  bool help = false;                  // --help: the command's usage, nothing else
  bool nullSeparated = false;         // --null: the lists' names end in NUL, not a line end
  std::vector<FileSource> sources;    // names and --files-from lists, in the order given
  // check --against: how many of the sources come before it, the 800 file; those after
  // are the AMA files that it is checked against.
  std::optional<std::size_t> againstAt;
  std::vector<Argument> files;    // what the sources give, once gathered
  std::vector<Argument> against;  // what the sources after --against give
};

// Whether arg is this ASCII text, compared as the system gave it.
bool isArgument(const Argument& arg, std::string_view ascii);

// Options and files ("--" ends the options); nullopt once a usage error is reported.
std::optional<Arguments> parseArguments(Command command, std::span<const Argument> args);

// The usage of every command, or of one.
void printUsage(std::FILE* stream);
void printUsage(std::FILE* stream, Command command);
// Reports a usage error in one line and where to read more; gives the exit status for it.
ExitStatus usageError(std::string_view problem);
// --help or -h, and on Windows /? too.
bool isHelp(const Argument& arg);

// The paths not taken whole, in list order: those not read, and those skipped as the
// output itself, which is no failure.
void reportNotTaken(const NotTakenList& notTaken);

ExitStatus merge(const Arguments& args);
ExitStatus check(const Arguments& args);
ExitStatus inspect(const Arguments& args);
ExitStatus duplicates(const Arguments& args);

}  // namespace vostrel::cli
