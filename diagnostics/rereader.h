// The earlier records read back, to compare a candidate with its original byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <system_error>
#include <vector>

#include "diagnostics/repeat_finder.h"
#include "platform/file.h"

namespace vostrel::repeats {

// Where record number `record` of a file begins: in an AMA file, or in an 800 file.
using OffsetOf = std::int64_t (*)(std::int64_t record);

// Reads earlier records back to compare them, through a window on each of the few files
// asked for last: the records that a repeated run is compared with follow one another.
class Rereader {
 public:
  Rereader(const PathList& paths, OffsetOf offsetOf) : paths_(paths), offsetOf_(offsetOf) {}

  bool read(RecordPlace place, std::span<std::uint8_t, kCarriedSize> into, std::error_code& ec);

 private:
  static constexpr std::size_t kWindowSize = std::size_t{64} << 10;
  static constexpr std::size_t kNoFile = std::numeric_limits<std::size_t>::max();
  struct Window {
    std::size_t file = kNoFile;
    File handle;
    std::uint64_t start = 0;
    std::size_t size = 0;
    std::uint64_t used = 0;
    std::vector<std::uint8_t> bytes;
  };

  Window* windowFor(std::size_t file, std::error_code& ec);

  const PathList& paths_;
  OffsetOf offsetOf_;
  std::array<Window, 4> windows_;
  std::uint64_t clock_ = 0;
};

}  // namespace vostrel::repeats
