#include "conversion/block_file_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

namespace vostrel {

std::filesystem::path temporaryNameFor(const std::filesystem::path& output, std::uint32_t tag) {
  char name[32];
  std::snprintf(name, sizeof name, ".vostrel-800-%08x.tmp", static_cast<unsigned>(tag));
  return output.parent_path() / name;
}

BlockFileWriter::BlockFileWriter(std::size_t bufferSize)
    : buffer_(std::max(bufferSize, kBlockSize)) {}

BlockFileWriter::~BlockFileWriter() { discard(); }

bool BlockFileWriter::create(const std::filesystem::path& output, IoFaults* faults) {
  discard();
  faults_ = faults;
  error_.clear();
  written_ = 0;
  output_ = output;
  if (!checkReplaceable(output, error_)) return false;
  replacedId_ = fileId(output);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath_ = temporaryNameFor(output, random());
    file_ = File::createNew(tempPath_, error_, faults_);
    if (file_.isOpen()) {
      tempId_ = file_.id();
      fill_ = 0;
      return true;
    }
    if (error_ != std::errc::file_exists) break;
  }
  tempPath_.clear();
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
  if (!file_.isOpen()) return false;
  if (!file_.writeAll(std::span(buffer_).first(fill_), error_)) {
    discard();
    return false;
  }
  fill_ = 0;
  return true;
}

bool BlockFileWriter::close() {
  if (!file_.isOpen() || !flush() || !file_.close(error_)) {
    discard();
    return false;
  }
  if (faults_) error_ = faults_->inject(IoOp::replace);
  if (!error_) std::filesystem::rename(tempPath_, output_, error_);
  if (!error_) tempPath_.clear();  // it is the output now, not ours to remove
  discard();
  return !error_;
}

void BlockFileWriter::discard() {
  file_ = File();
  // The buffer counts as full, so that every later append reaches flush() and fails.
  fill_ = buffer_.size();
  if (!tempPath_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(tempPath_, ignored);
    tempPath_.clear();
  }
  tempId_.reset();
}

}  // namespace vostrel
