#include "cli/cli.h"

#include "cli/console.h"
#include "version.h"

namespace vostrel::cli {

int run(std::span<const std::string> args) {
  if (args.empty()) return usageError("не указана команда");
  const std::string& command = args[0];
  auto rest = args.subspan(1);
  if (command == "--help" || command == "-h") {
    printUsage(stdout);
    return kOk;
  }
  if (command == "--version") {
    printLine(stdout, std::string("vostrel-cli ") + kVersion);
    return kOk;
  }
  std::optional<Arguments> parsed;
  if (command == "merge") {
    parsed = parseArguments(rest, {Accepts::directory, Accepts::reportDuplicates});
    return parsed ? merge(*parsed) : kUsage;
  }
  if (command == "check") {
    parsed = parseArguments(rest, {Accepts::duplicates});
    return parsed ? check(*parsed) : kUsage;
  }
  if (command == "inspect") {
    parsed = parseArguments(rest, {Accepts::records});
    return parsed ? inspect(*parsed) : kUsage;
  }
  if (command == "duplicates") {
    parsed = parseArguments(rest, {});
    return parsed ? duplicates(*parsed) : kUsage;
  }
  return usageError("неизвестная команда: " + command);
}

}  // namespace vostrel::cli
