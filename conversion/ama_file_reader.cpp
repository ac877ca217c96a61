#include "conversion/ama_file_reader.h"

#include <algorithm>

#include "platform/run_error.h"

namespace vostrel {

AmaFileReader::AmaFileReader(std::size_t bufferSize)
    : buffer_(std::max(bufferSize, kLeadingPartSize + 2 * kRecordSize)) {}

bool AmaFileReader::open(const std::filesystem::path& path, IoFaults* faults, SourceFile ahead) {
  close();
  faults_ = faults;
  error_ = faults ? faults->inject(IoOp::open) : std::error_code{};
  if (!error_ && ahead.isOpen() && ahead.takeBack(path)) {
    file_ = std::move(ahead);
  } else if (!error_) {
    ahead.close();  // its descriptor may be the one the open needs
    file_ = SourceFile::open(path, error_);
  }
  // A device name that the system would not even open (CON without a console) is named
  // as what it is too.
  if ((file_.isOpen() && file_.isDevice()) || (!file_.isOpen() && namesDevice(path))) {
    file_.close();
    error_ = RunError::sourceIsDevice;
  }
  if (!file_.isOpen()) {
    ended_ = RecordsEnd::readError;
    return false;
  }
  toSkip_ = kLeadingPartSize;
  ended_ = RecordsEnd::notYet;
  return true;
}

bool AmaFileReader::skipRecords(std::uint64_t count) {
  if (file_.kind() != FileKind::regular) error_ = std::make_error_code(std::errc::invalid_seek);
  const std::uint64_t to = kLeadingPartSize + count * kRecordSize;
  if (!error_) file_.seek(to, error_);
  if (error_) {
    ended_ = RecordsEnd::readError;
    return false;
  }
  offset_ = to;
  toSkip_ = 0;
  return true;
}

void AmaFileReader::close() {
  file_.close();
  pos_ = end_ = toSkip_ = 0;
  ended_ = RecordsEnd::notYet;
  error_.clear();
  offset_ = 0;
  reads_ = 0;
  changed_ = waited_ = false;
}

std::optional<std::uint64_t> AmaFileReader::countRemaining(std::uint64_t limit) {
  std::uint64_t count = end_ - pos_;
  if (ended_ == RecordsEnd::endMark && !changed_) {
    std::size_t got = 1;
    while (count <= limit && !error_ && (got = readSome(buffer_.span())) > 0) count += got;
    if (ended_ == RecordsEnd::readError) return std::nullopt;
    checkUnchanged(got == 0);
  }
  return count;
}

void AmaFileReader::endAtMark() {
  ended_ = RecordsEnd::endMark;
  checkUnchanged(false);
}

// One read, with the fault seam asked first; a failure ends the records.
std::size_t AmaFileReader::readSome(std::span<std::uint8_t> into) {
  if (faults_) error_ = faults_->inject(IoOp::read);
  const std::size_t got = error_ ? 0 : readFromFile(into);
  if (error_) {
    ended_ = RecordsEnd::readError;
    return 0;
  }
  offset_ += got;
  reads_ += got > 0;
  return got;
}

// The first read of a file may ask whether its bytes had to come from the disk.
std::size_t AmaFileReader::readFromFile(std::span<std::uint8_t> into) {
  if (offset_ > 0 || !noticeWaits_ || file_.kind() != FileKind::regular) {
    return file_.read(into, error_);
  }
  return file_.readNoticingWait(into, error_, waited_);
}

// A file that ends where its size said, read in one go, is as it was: asking the system
// again would cost a call for every small file. Otherwise its stamp is taken again.
void AmaFileReader::checkUnchanged(bool atEnd) {
  if (file_.kind() != FileKind::regular) return;
  const FileStamp opened = file_.stamp();
  if (atEnd && offset_ != opened.size) {
    changed_ = true;
  } else if (!atEnd || reads_ > 1) {
    auto now = file_.stampNow();
    changed_ = !now || *now != opened;
  }
  if (changed_) error_ = RunError::sourceChanged;
}

// Reads on, not seeking, so that a pipe serves as well as a file.
bool AmaFileReader::refill() {
  if (ended_ != RecordsEnd::notYet) return false;
  std::copy(buffer_.data() + pos_, buffer_.data() + end_, buffer_.data());
  end_ -= pos_;
  pos_ = 0;
  while (end_ - pos_ < kRecordSize) {
    std::size_t got = readSome(buffer_.span().subspan(end_));
    if (ended_ == RecordsEnd::readError) return false;
    if (got == 0) {
      ended_ = toSkip_ > 0    ? RecordsEnd::shortLeadingPart
               : end_ == pos_ ? RecordsEnd::endOfFile
                              : RecordsEnd::shortTail;
      checkUnchanged(true);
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
