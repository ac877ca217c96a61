// What the fuzz targets share: a scratch folder of their own, and a check of the
// output against the independent model.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/model.h"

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

inline void put(const std::filesystem::path& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline Bytes get(const std::filesystem::path& path) {
  Bytes bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return bytes;
}

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// The output of `count` blocks must hold exactly `records`, block by block: headers
// 0, 1, 2, ... in EBCDIC digits, 34 records a block, filler 0xC6 only after the last.
inline void checkOutput(const Bytes& out, const std::vector<Bytes>& records, std::int64_t count) {
  if (static_cast<std::int64_t>(out.size()) != 2048 * count) fail("length is not 2048 x count");
  std::size_t expectedCount = records.empty() ? 1 : (records.size() + 33) / 34;
  if (static_cast<std::size_t>(count) != expectedCount) fail("block count");
  std::size_t next = 0;
  for (std::int64_t n = 0; n < count; ++n) {
    std::size_t at = static_cast<std::size_t>(n) * 2048;
    if (!std::equal(out.begin() + at, out.begin() + at + 8, test::expectedHeader(n).begin())) {
      fail("header");
    }
    at += 8;
    for (int slot = 0; slot < 34; ++slot, at += 60) {
      if (next < records.size()) {
        if (!std::equal(out.begin() + at, out.begin() + at + 60, records[next++].begin())) {
          fail("record");
        }
      } else if (!std::all_of(out.begin() + at, out.begin() + at + 60,
                              [](std::uint8_t b) { return b == 0xC6; })) {
        fail("filler");
      }
    }
  }
  if (next != records.size()) fail("records missing");
}

}  // namespace vostrel::fuzz
