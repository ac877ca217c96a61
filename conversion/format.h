// The two byte formats the merge reads and writes: AMA source files of the
// S-12 exchange and the 800 block file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vostrel {

// AMA source file: a leading part that is never looked at, then fixed records.
inline constexpr std::size_t kLeadingPartSize = 64;
inline constexpr std::size_t kRecordSize = 62;
// Only byte 0 of a record means anything to us: this value ends the file's records.
inline constexpr std::uint8_t kEndMark = 0x00;

// 800 block file: blocks of a header and the first 60 bytes of 34 records.
inline constexpr std::size_t kCarriedSize = 60;
inline constexpr std::size_t kBlockSize = 2048;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr int kRecordsPerBlock = 34;
inline constexpr std::uint8_t kFiller = 0xC6;  // EBCDIC "F"
// EBCDIC digits "02000000".
inline constexpr std::array<std::uint8_t, kHeaderSize> kInitialHeader = {0xF0, 0xF2, 0xF0, 0xF0,
                                                                         0xF0, 0xF0, 0xF0, 0xF0};
inline constexpr const char* kOutputName = "800.fil";

// Offsets in the output are signed 32-bit on the exchange side: the file stays below 2 GiB.
inline constexpr std::int64_t kOutputLimit = std::int64_t{1} << 31;

static_assert(kHeaderSize + kRecordsPerBlock * kCarriedSize == kBlockSize);

using RecordView = std::span<const std::uint8_t, kRecordSize>;

// Where record n of an AMA file begins, and how many whole records a file of size bytes
// holds after its leading part.
constexpr std::int64_t amaRecordOffset(std::int64_t record) {
  return static_cast<std::int64_t>(kLeadingPartSize) +
         static_cast<std::int64_t>(kRecordSize) * record;
}
constexpr std::int64_t recordsInSize(std::uint64_t size) {
  return size < kLeadingPartSize
             ? 0
             : static_cast<std::int64_t>((size - kLeadingPartSize) / kRecordSize);
}

// ASCII digit to EBCDIC digit: 0x30..0x39 become 0xF0..0xF9.
constexpr std::uint8_t ebcdicDigit(int digit) {
  return static_cast<std::uint8_t>(('0' + digit + 0xC0) & 0xFF);
}

}  // namespace vostrel
