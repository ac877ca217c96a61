/*
 * Passes the arguments after the program's name on as paths and exits with programMain's result.
 */
#include <vector>

#include "platform/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> arguments(argv + 1, argv + argc);
  return vostrel::programMain(arguments);
}
