#include "cli/cli.h"

#include <exception>
#include <string>

#include "cli/commands.h"
#include "cli/file_list.h"
#include "cli/output.h"
#include "messages/cli_texts.h"
#include "messages/texts.h"
#include "platform/file.h"
#include "platform/pending_files.h"
#include "version.h"

namespace vostrel::cli {
namespace {

std::optional<Command> commandNamed(const Argument& name) {
  for (Command command : kCommands) {
    if (isArgument(name, commandName(command))) return command;
  }
  return std::nullopt;
}

// -C: each folder entered from the one before, so that lists and files are taken from
// the last.
bool enterFolders(const std::vector<Argument>& folders) {
  for (const auto& folder : folders) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec) {
      printError(std::string(text::kFolderNotEntered) + "«" + shown(folder) +
                 "»: " + text::reason(ec));
      return false;
    }
  }
  return true;
}

// The files that the sources give; false, with the exit status, once a list was refused
// (reported). A list with no name is refused, so lists never leave a command no file.
bool gather(std::span<const FileSource> sources, bool nullSeparated, std::vector<Argument>& into,
            ExitStatus& status) {
  if (sources.empty()) return true;
  auto gathered = gatherFiles(sources, nullSeparated);
  status = gathered.status;
  into = std::move(gathered.files);
  return status == ExitStatus::ok;
}

ExitStatus runCommand(Command command, const Arguments& args) {
  if (args.help) {
    printUsage(stdout, command);
    return ExitStatus::ok;
  }
  switch (command) {
    case Command::merge:
      return merge(args);
    case Command::check:
      return check(args);
    case Command::inspect:
      return inspect(args);
    case Command::duplicates:
      return duplicates(args);
  }
  return ExitStatus::usageError;
}

// The command line given without the program's name.
ExitStatus run(std::span<const Argument> args) {
  if (args.empty()) return usageError(text::kNoCommand);
  const Argument& name = args[0];
  if (isHelp(name)) {
    printUsage(stdout);
    return ExitStatus::ok;
  }
  if (isArgument(name, "--version") && args.size() > 1) {
    return usageError(std::string(text::kVersionAlone) + shown(args[1]));
  }
  if (isArgument(name, "--version")) {
    printLine(stdout, std::string("vostrel-cli ") + kVersion);
    return ExitStatus::ok;
  }
  auto command = commandNamed(name);
  if (!command) {
    bool option = name.native().size() > 1 && name.native()[0] == '-';
    return usageError(std::string(option ? text::kUnknownOption : text::kUnknownCommand) +
                      shown(name));
  }
  auto parsed = parseArguments(*command, args.subspan(1));
  if (!parsed) return ExitStatus::usageError;
  if (parsed->help) return runCommand(*command, *parsed);
  // Nothing has been read or written yet: an earlier 800.fil stays as it was.
  if (!enterFolders(parsed->directories)) return ExitStatus::failed;
  std::span<const FileSource> named(parsed->sources);
  if (!listsReadOnce(named)) return ExitStatus::usageError;
  const std::size_t before = parsed->againstAt.value_or(named.size());
  ExitStatus status = ExitStatus::ok;
  if (!gather(named.first(before), parsed->nullSeparated, parsed->files, status) ||
      !gather(named.subspan(before), parsed->nullSeparated, parsed->against, status)) {
    return status;
  }
  return runCommand(*command, *parsed);
}

}  // namespace

int runProgram(std::span<const Argument> args) {
  openStandardDescriptors();
  installSignalHandlers();
  ExitStatus status = ExitStatus::failed;
  try {
    status = run(args);
  } catch (const std::exception& e) {
    printError(std::string(text::kInternalError) + std::string(text::kInternalDetails) +
               shownText(e.what()));
  } catch (...) {
    printError(text::kInternalError);
  }
  return code(closeStandardStreams(status));
}

}  // namespace vostrel::cli
