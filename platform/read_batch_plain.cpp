#include "platform/read_batch.h"

namespace vostrel {

// Where there is no ring (Windows, or a build without liburing), every call is made on
// its own.
struct ReadBatch::Ring {};

ReadBatch::ReadBatch() = default;
ReadBatch::~ReadBatch() = default;

std::optional<SmallRead> ReadBatch::readSmall(SourceFile&, std::span<std::uint8_t>,
                                              bool& cacheMissed) {
  cacheMissed = false;
  return std::nullopt;
}

void ReadBatch::close(SourceFile& file) { file.close(); }

bool ReadBatch::settle() { return false; }

}  // namespace vostrel
