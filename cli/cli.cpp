#include "cli/cli.h"

#include <exception>
#include <string>

#include "cli/commands.h"
#include "cli/output.h"
#include "platform/file.h"
#include "platform/pending_files.h"
#include "version.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vostrel::cli {
namespace {

std::optional<Command> commandNamed(const Argument& name) {
  if (isArgument(name, "merge")) return Command::merge;
  if (isArgument(name, "check")) return Command::check;
  if (isArgument(name, "inspect")) return Command::inspect;
  if (isArgument(name, "duplicates")) return Command::duplicates;
  return std::nullopt;
}

int runCommand(Command command, const Arguments& args) {
  if (args.help) {
    printUsage(stdout, command);
    return kOk;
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
  return kUsage;
}

}  // namespace

int run(std::span<const Argument> args) {
  if (args.empty()) return usageError("не указана команда");
  const Argument& name = args[0];
  if (isArgument(name, "--help") || isArgument(name, "-h")) {
    printUsage(stdout);
    return kOk;
  }
  if (isArgument(name, "--version")) {
    printLine(stdout, std::string("vostrel-cli ") + kVersion);
    return kOk;
  }
  auto command = commandNamed(name);
  if (!command) return usageError("неизвестная команда: " + shown(name));
  auto parsed = parseArguments(*command, args.subspan(1));
  return parsed ? runCommand(*command, *parsed) : kUsage;
}

int runProgram(std::span<const Argument> args) {
  openStandardDescriptors();
  installSignalHandlers();
#ifdef _WIN32
  ::SetConsoleOutputCP(CP_UTF8);
#endif
  int status = kOutputFailed;
  try {
    status = run(args);
  } catch (const std::exception& e) {
    printError("внутренняя ошибка: " + shownText(e.what()));
  } catch (...) {
    printError("внутренняя ошибка");
  }
  return closeStandardStreams(status);
}

}  // namespace vostrel::cli
