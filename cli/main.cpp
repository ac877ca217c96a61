/*
 * Hands the arguments to runProgram and returns what it gives.
 */
#include "cli/cli.h"
#include "platform/command_line.h"

int vostrel::programMain(std::span<const std::filesystem::path> arguments) {
  return cli::runProgram(arguments);
}
