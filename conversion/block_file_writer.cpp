#include "conversion/block_file_writer.h"

#include <algorithm>
#include <array>

#include "platform/run_error.h"

namespace vostrel {

BlockFileWriter::BlockFileWriter(std::size_t bufferSize)
    : buffer_(std::max(bufferSize, kBlockSize)), fill_(buffer_.size()) {}

BlockFileWriter::~BlockFileWriter() { stopShowing(); }

// Two buffers of half the size each, so that a watched run holds no more than another.
void BlockFileWriter::showTo(OutputWatcher* watcher) {
  watcher_ = watcher;
  if (!watcher_) return;
  const std::size_t half = std::max(buffer_.size() / 2, kBlockSize);
  buffer_ = Buffer(half);
  spare_ = Buffer(half);
  fill_ = buffer_.size();
}

bool BlockFileWriter::create(const std::filesystem::path& output, IoFaults* faults) {
  written_ = 0;
  records_ = 0;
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
  if (watcher_) show();
  fill_ = 0;
  return true;
}

// The buffer just written goes to the watcher, and the one it read before, once it is
// done with it, is filled next.
void BlockFileWriter::show() {
  watcher_->wait();
  const auto offset = written_ - static_cast<std::int64_t>(fill_);
  watcher_->show(offset, buffer_.span().first(fill_), records_);
  std::swap(buffer_, spare_);
}

void BlockFileWriter::stopShowing() {
  if (watcher_) watcher_->wait();
  watcher_ = nullptr;
}

bool BlockFileWriter::commit() {
  bool ok = file_.isOpen() && flush();
  if (ok && watcher_) watcher_->ended();
  ok = ok && file_.commit();
  discard();
  return ok;
}

void BlockFileWriter::discard() {
  stopShowing();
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
