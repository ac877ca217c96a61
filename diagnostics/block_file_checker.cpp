#include "diagnostics/block_file_checker.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/run_error.h"
#include "platform/source_file.h"
#include "conversion/format.h"

namespace vostrel {
namespace {

class Checker {
 public:
  explicit Checker(std::size_t maxDefects) : maxDefects_(maxDefects) {}

  void block(std::span<const std::uint8_t, kBlockSize> bytes, bool last) {
    const std::int64_t n = result_.blocks++;
    const std::int64_t at = n * static_cast<std::int64_t>(kBlockSize);
    if (n > 0)
      header_.setNumber(
          static_cast<std::int32_t>(std::min<std::int64_t>(n, BlockHeader::kMaxNumber)));
    if (!std::equal(header_.bytes().begin(), header_.bytes().end(), bytes.begin())) {
      Defect defect{DefectKind::wrongHeader, n, at};
      defect.expected = header_.bytes();
      std::copy_n(bytes.begin(), kHeaderSize, defect.found.begin());
      add(defect);
    }
    int records = last ? recordsOfLast(bytes, n) : kRecordsPerBlock;
    for (int i = 0; i < records; ++i) {
      std::size_t slot = kHeaderSize + static_cast<std::size_t>(i) * kCarriedSize;
      if (bytes[slot] == kEndMark)
        add({DefectKind::recordEndMark, n, at + static_cast<std::int64_t>(slot)});
    }
    result_.records += records;
  }

  // partial: the bytes after the last whole block.
  void end(std::size_t partial) {
    const std::int64_t at = result_.blocks * static_cast<std::int64_t>(kBlockSize);
    if (partial > 0) add({DefectKind::partialBlock, result_.blocks, at});
    if (at == 0 && partial == 0) add({DefectKind::noBlocks, 0, 0});
  }

  CheckResult take() { return std::move(result_); }

  // The file reached the limit: it ends here, named last whatever the cap.
  CheckResult tooLong(std::int64_t at) {
    result_.defects.push_back({DefectKind::tooLong, result_.blocks, at});
    ++result_.defectCount;
    return take();
  }

 private:
  static int recordsOfLast(std::span<const std::uint8_t, kBlockSize> bytes, std::int64_t n) {
    int records = kRecordsPerBlock;
    auto isFiller = [&](int slot) {
      auto from = bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + slot * kCarriedSize);
      return std::all_of(from, from + kCarriedSize, [](std::uint8_t b) { return b == kFiller; });
    };
    const int keep = n > 0 ? 1 : 0;
    while (records > keep && isFiller(records - 1)) --records;
    return records;
  }

  void add(const Defect& defect) {
    if (result_.defects.size() < maxDefects_) result_.defects.push_back(defect);
    ++result_.defectCount;
  }

  std::size_t maxDefects_;
  BlockHeader header_;
  CheckResult result_;
};

// Fills the buffer from the file as far as it goes, never past the limit; false when
// reading fails.
bool fill(SourceFile& file, std::vector<std::uint8_t>& buffer, std::size_t& size,
          std::int64_t room, bool& atEnd, std::error_code& ec) {
  const auto wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size() - size), room));
  std::size_t got = 0;
  for (std::size_t more = 1; got < wanted && more > 0;) {
    more = file.read(std::span(buffer).subspan(size + got, wanted - got), ec);
    if (ec) return false;
    got += more;
  }
  size += got;
  if (got < wanted) atEnd = true;
  return true;
}

// Opened as merge opens a source: a device that merge would not read is refused.
SourceFile openChecked(const std::filesystem::path& path, std::error_code& ec) {
  SourceFile file = SourceFile::open(path, ec);
  if ((file.isOpen() && file.isDevice()) || (!file.isOpen() && namesDevice(path))) {
    ec = RunError::sourceIsDevice;
    return {};
  }
  return file;
}

}  // namespace

CheckResult checkBlockFile(const std::filesystem::path& path, std::size_t maxDefects,
                           std::int64_t limit) {
  CheckResult failed;
  SourceFile file = openChecked(path, failed.error);
  if (!file.isOpen()) return failed;

  Checker checker(maxDefects);
  std::vector<std::uint8_t> buffer(512 * kBlockSize);
  std::size_t size = 0;
  std::int64_t read = 0;
  bool atEnd = false;
  while (!atEnd) {
    const std::size_t before = size;
    if (!fill(file, buffer, size, limit - read, atEnd, failed.error)) return failed;
    read += static_cast<std::int64_t>(size - before);
    const bool reachedLimit = !atEnd && read >= limit;
    std::size_t blocks = size / kBlockSize;
    // The last whole block is known to be the file's last only at its end.
    std::size_t done = atEnd || reachedLimit ? blocks : blocks - 1;
    for (std::size_t b = 0; b < done; ++b) {
      checker.block(std::span(buffer).subspan(b * kBlockSize).first<kBlockSize>(),
                    atEnd && b + 1 == blocks);
    }
    if (reachedLimit) return checker.tooLong(limit);
    std::memmove(buffer.data(), buffer.data() + done * kBlockSize, size - done * kBlockSize);
    size -= done * kBlockSize;
  }
  checker.end(size);
  return checker.take();
}

}  // namespace vostrel
