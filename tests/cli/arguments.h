// Arguments as the program is given them, from texts in ASCII.
#pragma once

#include <initializer_list>
#include <vector>

#include "cli/cli.h"

namespace vostrel::cli {

inline std::vector<Argument> arguments(std::initializer_list<const char*> texts) {
  return {texts.begin(), texts.end()};
}

}  // namespace vostrel::cli
