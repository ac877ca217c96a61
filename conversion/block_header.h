#pragma once

#include <array>
#include <cstdint>

#include "conversion/format.h"

namespace vostrel {

// The 8-byte header that opens every block. Numbering lays the number's decimal digits
// right-aligned over the bytes as they stand; the bytes in front of the first digit keep
// their values, so 1,000,000 turns "02000000" into "01000000".
class BlockHeader {
 public:
  using Bytes = std::array<std::uint8_t, kHeaderSize>;
  static constexpr std::int32_t kMaxNumber = 99'999'999;

  // number: 0 to kMaxNumber.
  constexpr void setNumber(std::int32_t number) {
    int at = kHeaderSize - 1;
    do {
      bytes_[at--] = ebcdicDigit(number % 10);
      number /= 10;
    } while (number > 0 && at >= 0);
  }
  constexpr const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_ = kInitialHeader;
};

}  // namespace vostrel
