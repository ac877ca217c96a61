#include <vector>

#include "platform/command_line.h"

// The wide command line, kept as it is (see command_line.h).
int wmain(int argc, wchar_t** argv) {
  std::vector<std::filesystem::path> arguments(argv + 1, argv + argc);
  return vostrel::programMain(arguments);
}
