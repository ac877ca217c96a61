// What the fuzz targets share: their input read as a stream, a scratch folder of their
// own, and failing.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/file_bytes.h"

namespace vostrel::fuzz {

using test::Bytes;

// The fuzzer's bytes, taken from the front; past their end every byte reads as 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  std::size_t number() { return byte() | std::size_t{byte()} << 8 | std::size_t{byte()} << 16; }
  // Up to count bytes: fewer where the input ends.
  Bytes bytes(std::size_t count) {
    count = std::min(count, size_ - at_);
    Bytes b(data_ + at_, data_ + at_ + count);
    at_ += count;
    return b;
  }
  // Exactly count bytes, zeros past the input's end.
  Bytes exactly(std::size_t count) {
    Bytes b(count, 0);
    for (auto& x : b) x = byte();
    return b;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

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
