// What the fuzz targets share: a scratch folder of their own, and failing.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/file_bytes.h"

namespace vostrel::fuzz {

using test::Bytes;

// A folder for this process, emptied on each call and removed at exit.
inline const std::filesystem::path& scratch() {
  // Never destroyed, so that the exit handler may still use it.
  static const std::filesystem::path* dir = [] {
    auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("vostrel-fuzz-" + std::to_string(::getpid())));
    std::filesystem::create_directories(*d);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*dir, ignored);
    });
    return d;
  }();
  for (const auto& entry : std::filesystem::directory_iterator(*dir)) {
    std::filesystem::remove_all(entry.path());
  }
  return *dir;
}

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace vostrel::fuzz
