#include <vector>

#include "cli/cli.h"

#ifdef _WIN32
// The wide command line, kept as it is: a narrow one would reach us in the 8-bit code
// page, with names outside it as "?", and a name need not be valid UTF-16 at all.
int wmain(int argc, wchar_t** argv) {
  std::vector<vostrel::cli::Argument> args(argv + 1, argv + argc);
  return vostrel::cli::runProgram(args);
}
#else
int main(int argc, char** argv) {
  std::vector<vostrel::cli::Argument> args(argv + 1, argv + argc);
  return vostrel::cli::runProgram(args);
}
#endif
