#include "conversion/ama_file_reader.h"

#include <algorithm>

namespace vostrel {

AmaFileReader::AmaFileReader(std::size_t bufferSize)
    : buffer_(std::max(bufferSize, kLeadingPartSize + 2 * kRecordSize)) {}

bool AmaFileReader::open(const std::filesystem::path& path, IoFaults* faults) {
  close();
  file_ = File::openForReading(path, error_, faults);
  if (!file_.isOpen()) {
    ended_ = RecordsEnd::readError;
    return false;
  }
  toSkip_ = kLeadingPartSize;
  ended_ = RecordsEnd::notYet;
  return true;
}

void AmaFileReader::close() {
  file_ = File();
  pos_ = end_ = toSkip_ = 0;
  ended_ = RecordsEnd::notYet;
  error_.clear();
}

std::optional<std::uint64_t> AmaFileReader::countRemaining(std::uint64_t limit) {
  std::uint64_t count = end_ - pos_;
  if (ended_ == RecordsEnd::endMark) {
    std::error_code ec;
    while (count <= limit) {
      std::size_t got = file_.read(buffer_.span(), ec);
      if (got == 0) break;
      count += got;
    }
    if (ec) {
      error_ = ec;
      return std::nullopt;
    }
  }
  return count;
}

// Reads on, not seeking, so that a pipe serves as well as a file.
bool AmaFileReader::refill() {
  if (ended_ != RecordsEnd::notYet) return false;
  std::copy(buffer_.data() + pos_, buffer_.data() + end_, buffer_.data());
  end_ -= pos_;
  pos_ = 0;
  while (end_ - pos_ < kRecordSize) {
    std::size_t got = file_.read(buffer_.span().subspan(end_), error_);
    if (error_) {
      ended_ = RecordsEnd::readError;
      return false;
    }
    if (got == 0) {
      ended_ = toSkip_ > 0    ? RecordsEnd::shortLeadingPart
               : end_ == pos_ ? RecordsEnd::endOfFile
                              : RecordsEnd::shortTail;
      return false;
    }
    end_ += got;
    std::size_t skipped = std::min(toSkip_, end_ - pos_);
    pos_ += skipped;
    toSkip_ -= skipped;
  }
  return true;
}

}  // namespace vostrel
