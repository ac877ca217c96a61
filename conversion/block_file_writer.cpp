#include "conversion/block_file_writer.h"

#include <algorithm>
#include <array>

#include "platform/run_error.h"

namespace vostrel {

BlockFileWriter::BlockFileWriter(std::size_t bufferSize)
    : buffer_(std::max(bufferSize, kBlockSize)), fill_(buffer_.size()) {}

bool BlockFileWriter::create(const std::filesystem::path& output, IoFaults* faults) {
  written_ = 0;
  fill_ = 0;
  if (file_.open(output, faults)) return true;
  discard();
  return false;
}

bool BlockFileWriter::writeFiller(std::size_t count) {
  static constexpr auto kChunk = [] {
    std::array<std::uint8_t, 256> chunk{};
    chunk.fill(kFiller);
    return chunk;
  }();
  while (count > 0) {
    std::size_t part = std::min(count, kChunk.size());
    if (!append(kChunk.data(), part)) return false;
    count -= part;
  }
  return true;
}

bool BlockFileWriter::flush() {
  if (digests_ && file_.isOpen()) digests_->add(buffer_.span().first(fill_));
  if (!file_.write(buffer_.span().first(fill_))) {
    discard();
    return false;
  }
  fill_ = 0;
  return true;
}

bool BlockFileWriter::commit() {
  bool ok = file_.isOpen() && flush() && file_.commit();
  discard();
  return ok;
}

void BlockFileWriter::discard() {
  file_.cancel();
  // The buffer counts as full, so that every later append reaches flush() and fails.
  fill_ = buffer_.size();
}

std::optional<std::size_t> BlockFileWriter::sourceNamingOutputOtherwise(
    std::span<const std::filesystem::path> sources) const {
  if (!file_.mayHaveOtherNames()) return std::nullopt;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (file_.namesTargetOtherwise(sources[i])) return i;
  }
  return std::nullopt;
}

std::error_code BlockFileWriter::namedOtherwiseReason() const {
  return file_.reachedThroughLink() ? RunError::outputLinksToSource
                                    : RunError::outputNamedOtherwise;
}

std::error_code BlockFileWriter::error() const { return file_.error(); }

}  // namespace vostrel
