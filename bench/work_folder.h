// The folder a benchmark makes its inputs in: a new one of its own inside the folder it is
// given, so that removing it at the end removes nothing that was there before, whatever
// folder the caller named (their home, a shared folder, a device by mistake).
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

inline std::filesystem::path ownWorkFolder(const std::filesystem::path& parent, const char* name) {
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  std::string pattern = (parent / (std::string(name) + ".XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror(pattern.c_str());
    std::exit(2);
  }
  return pattern;
}

}  // namespace bench
