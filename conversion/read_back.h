// Reading the output back from the disk once it is in place, to find a block that the
// disk does not give back as it was written.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "conversion/format.h"
#include "platform/file.h"

namespace vostrel {

// A digest of each block of the output, taken from the bytes as they go to the file:
// 8 bytes a block, under 8 MiB for the largest output.
class BlockDigests {
 public:
  // The next bytes of the output, in any pieces.
  void add(std::span<const std::uint8_t> bytes);
  // One for each whole block so far.
  const std::vector<std::uint64_t>& digests() const { return digests_; }

  static std::uint64_t of(std::span<const std::uint8_t, kBlockSize> block);

 private:
  std::array<std::uint8_t, kBlockSize> part_{};  // a block begun in one piece, ended in the next
  std::size_t partSize_ = 0;
  std::vector<std::uint64_t> digests_;
};

// Reads the file at path from the disk, not from the system's cache (File::openUncached),
// and compares each block's digest with those written. RunError::readBackDiffers when a
// block, or the length, differs; the system's reason when it cannot be read.
std::error_code readBack(const std::filesystem::path& path, const BlockDigests& written,
                         IoFaults* faults = nullptr);

}  // namespace vostrel
