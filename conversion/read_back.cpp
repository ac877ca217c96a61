#include "conversion/read_back.h"

#include <cstring>
#include <memory>

#include "platform/run_error.h"

namespace vostrel {
namespace {

// Read back in pieces of this size, a multiple of every sector size, from a buffer
// aligned as an unbuffered read on Windows needs.
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::size_t kAlignment = 4096;

struct AlignedFree {
  void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t(kAlignment)); }
};

}  // namespace

std::uint64_t BlockDigests::of(std::span<const std::uint8_t, kBlockSize> block) {
  // Words mixed as they come, each at its place: a byte changed, or two words swapped,
  // changes the digest. Not a defence against forgery, only against a disk's errors.
  std::uint64_t h = 0x9E3779B97F4A7C15;
  for (std::size_t i = 0; i < kBlockSize; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, block.data() + i, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9;
    h ^= h >> 31;
  }
  return h;
}

void BlockDigests::add(std::span<const std::uint8_t> bytes) {
  if (partSize_ > 0) {
    const std::size_t take = std::min(bytes.size(), kBlockSize - partSize_);
    std::memcpy(part_.data() + partSize_, bytes.data(), take);
    partSize_ += take;
    bytes = bytes.subspan(take);
    if (partSize_ < kBlockSize) return;
    digests_.push_back(of(part_));
    partSize_ = 0;
  }
  while (bytes.size() >= kBlockSize) {
    digests_.push_back(of(bytes.first<kBlockSize>()));
    bytes = bytes.subspan(kBlockSize);
  }
  std::memcpy(part_.data(), bytes.data(), bytes.size());
  partSize_ = bytes.size();
}

std::error_code readBack(const std::filesystem::path& path, const BlockDigests& written,
                         IoFaults* faults) {
  std::error_code ec;
  File file = File::openUncached(path, ec, faults);
  if (!file.isOpen()) return ec;
  std::unique_ptr<std::uint8_t[], AlignedFree> buffer(new (std::align_val_t(kAlignment))
                                                          std::uint8_t[kPiece]);
  const auto& digests = written.digests();
  std::size_t block = 0;
  for (;;) {
    const std::size_t got = file.readUpTo({buffer.get(), kPiece}, ec);
    if (ec) return ec;
    std::span<std::uint8_t> piece(buffer.get(), got);
    if (faults) faults->readBack(piece);
    if (got % kBlockSize != 0 || block + got / kBlockSize > digests.size()) {
      return RunError::readBackDiffers;
    }
    for (std::size_t at = 0; at < got; at += kBlockSize, ++block) {
      if (BlockDigests::of(piece.subspan(at).first<kBlockSize>()) != digests[block]) {
        return RunError::readBackDiffers;
      }
    }
    if (got < kPiece) break;
  }
  if (block != digests.size()) return RunError::readBackDiffers;
  return {};
}

}  // namespace vostrel
