#include "conversion/conversion_run.h"

#include "conversion/ama_file_reader.h"
#include "conversion/block_file_writer.h"
#include "conversion/block_header.h"
#include "platform/read_ahead.h"
#include "platform/run_error.h"

namespace vostrel {
namespace {

// The state of one run: where the next record goes, and how many blocks there are.
class Merge {
 public:
  Merge(BlockFileWriter& out, std::int64_t outputLimit, const Progress& onProgress)
      : out_(out),
        maxBlocks_((outputLimit - 1) / static_cast<std::int64_t>(kBlockSize)),
        onProgress_(onProgress) {}

  bool begin() { return out_.writeHeader(header_); }

  // Carries the file's records until they end, as many at a time as the block has room
  // for; false when the output failed.
  bool carry(AmaFileReader& source) {
    for (;;) {
      const int room =
          nextSlot_ > kRecordsPerBlock ? kRecordsPerBlock : kRecordsPerBlock + 1 - nextSlot_;
      auto records = source.readRecords(static_cast<std::size_t>(room));
      if (records.empty()) return true;
      if (nextSlot_ > kRecordsPerBlock && !beginBlock()) return false;
      if (!out_.writeRecords(records)) return false;
      const auto count = static_cast<int>(records.size() / kRecordSize);
      nextSlot_ += count;
      records_ += count;
      tick(count);
    }
  }

  // A last block that holds 34 records ends without filler, so every block has a header.
  bool fillLastBlock() {
    auto used = static_cast<std::size_t>(out_.bytesWritten() % kBlockSize);
    return used == 0 || out_.writeFiller(kBlockSize - used);
  }

  bool tooLarge() const { return tooLarge_; }
  std::int32_t blockCount() const { return blockCount_; }
  std::int64_t records() const { return records_; }

 private:
  bool beginBlock() {
    if (blockCount_ >= maxBlocks_) {
      tooLarge_ = true;
      return false;
    }
    header_.setNumber(blockCount_);
    ++blockCount_;
    nextSlot_ = 1;
    return out_.writeHeader(header_);
  }

  void tick(int records) {
    sinceTick_ += records;
    if (sinceTick_ < kProgressRecords) return;
    sinceTick_ -= kProgressRecords;
    if (onProgress_) onProgress_();
  }

  BlockFileWriter& out_;
  const std::int64_t maxBlocks_;
  const Progress& onProgress_;
  int sinceTick_ = 0;
  std::int64_t records_ = 0;
  BlockHeader header_;
  std::int32_t blockCount_ = 1;
  int nextSlot_ = 1;
  bool tooLarge_ = false;
};

RunResult failed(RunStatus status, std::error_code reason, RunResult&& sources) {
  sources.status = status;
  sources.reason = reason;
  return std::move(sources);
}

// Once the sources are read: the output discarded, failed, or put in place and read back.
RunResult settleOutput(BlockFileWriter& out, Merge& merge, bool read, const RunOptions& options,
                       const BlockDigests& digests, RunResult&& result) {
  if (merge.tooLarge()) {
    // One file alone too large: no smaller choice of files would help.
    bool alone =
        !result.notTaken.empty() && result.notTaken.back().reason == RunError::sourceTooLarge;
    return failed(RunStatus::outputTooLarge,
                  alone ? RunError::sourceTooLarge : RunError::outputTooLarge, std::move(result));
  }
  // Not one file read: an earlier 800.fil is worth more than an empty one.
  if (!out.error() && !read) {
    out.discard();
    result.status = RunStatus::nothingRead;
    return std::move(result);
  }
  if (!merge.fillLastBlock())
    return failed(RunStatus::outputFailed, out.error(), std::move(result));
  if (auto refused = options.mayReplace ? options.mayReplace() : std::error_code{}) {
    out.discard();
    return failed(RunStatus::outputFailed, refused, std::move(result));
  }
  if (!out.commit()) {
    auto status = out.replaceFailed() ? RunStatus::outputNotReplaced
                  : out.inPlace()     ? RunStatus::outputNotDurable
                                      : RunStatus::outputFailed;
    return failed(status, out.error(), std::move(result));
  }
  if (options.verify) {
    if (auto differs = readBack(options.output, digests, options.faults)) {
      return failed(RunStatus::outputReadsBackWrong, differs, std::move(result));
    }
  }
  result.blockCount = merge.blockCount();
  result.records = merge.records();
  return std::move(result);
}

// Opens path number i, with the file opened ahead when there is one. When the files held
// ahead took the last descriptors, they give them back and the path is opened again, so
// that reading ahead never changes what is read.
bool openSource(AmaFileReader& source, ReadAhead& ahead, const PathList& paths, std::size_t i,
                IoFaults* faults) {
  if (source.open(paths[i], faults, ahead.take(i))) return true;
  if (!ahead.holdsAny() || !tooManyOpen(source.error())) return false;
  ahead.shrink();
  return source.open(paths[i], faults);
}

// Path number i is the output under another name: the run stops before anything is
// replaced, naming it after what was reported so far.
RunResult namedOtherwise(BlockFileWriter& out, const PathList& paths, std::size_t i,
                         RunResult&& result) {
  out.discard();
  const auto reason = out.namedOtherwiseReason();
  result.notTaken.push_back({i, paths[i], NotTakenKind::notRead, reason});
  return failed(RunStatus::outputNotCreated, reason, std::move(result));
}

}  // namespace

RunResult ConversionRun::run(const PathList& paths, const FileStarted& onFileStarted) const {
  BlockFileWriter out;
  BlockDigests digests;
  if (options_.verify) out.keepDigests(&digests);
  if (!out.create(options_.output, options_.faults)) {
    // Known before anything is read, it is still the replacement that is refused.
    auto status = out.error() == RunError::outputOfOtherOwner ? RunStatus::outputNotReplaced
                                                              : RunStatus::outputNotCreated;
    RunResult result = failed(status, out.error(), {});
    result.obstacle = out.obstacle();
    return result;
  }
  if (auto i = out.sourceNamingOutputOtherwise(paths)) return namedOtherwise(out, paths, *i, {});
  Merge merge(out, options_.outputLimit, options_.onProgress);
  RunResult result;
  bool ok = merge.begin();
  bool anyRead = paths.empty();
  std::optional<std::size_t> otherName;
  {
    // Closed before the output is: the files held ahead give their descriptors back.
    ReadAhead ahead(paths, SourceFile::aheadLimit());
    if (options_.readAhead == ReadAheadMode::always) ahead.start();
    AmaFileReader source;
    for (std::size_t i = 0; ok && i < paths.size(); ++i) {
      const auto& path = paths[i];
      if (onFileStarted) onFileStarted(path);
      source.noticeWaits(!ahead.started());
      if (!openSource(source, ahead, paths, i, options_.faults)) {
        // On Windows the lock held shuts every other open out: it is known by its name.
        if (out.namesLock(path)) {
          result.notTaken.push_back({i, path, NotTakenKind::skipped, RunError::sourceIsLock});
        } else {
          result.notTaken.push_back({i, path, NotTakenKind::notRead, source.error()});
        }
        continue;
      }
      ahead.fill(i);
      // Reading the output into itself would merge the old 800.fil into the new one.
      const auto id = source.fileId();
      if (id && out.isOutput(*id) && out.namesOutputOtherwise(path)) {
        otherName = i;
        break;
      } else if (id && (out.isOutput(*id) || out.isLock(*id))) {
        result.notTaken.push_back(
            {i, path, NotTakenKind::skipped,
             out.isLock(*id) ? RunError::sourceIsLock : RunError::sourceIsOutput});
      } else {
        const auto before = merge.records();
        ok = merge.carry(source);
        const auto gave = merge.records() - before;
        bool broke = source.recordsEnd() == RecordsEnd::readError;
        if (merge.tooLarge() && before == 0) {
          result.notTaken.push_back({i, path, NotTakenKind::notRead, RunError::sourceTooLarge});
        } else if (broke || source.changed()) {
          const auto kind = gave > 0 ? NotTakenKind::readInPart : NotTakenKind::notRead;
          result.notTaken.push_back({i, path, kind, source.error(), gave});
        }
        anyRead = anyRead || !broke || gave > 0;
        if (options_.onFileTaken) {
          options_.onFileTaken(i, {gave, source.recordsEnd(), source.tailSize()});
        }
      }
      // Files that had to come from the disk: the ones after them will too.
      ahead.noticeWait(i, source.waited());
      source.close();
    }
  }
  if (otherName) return namedOtherwise(out, paths, *otherName, std::move(result));
  return settleOutput(out, merge, ok && anyRead, options_, digests, std::move(result));
}

}  // namespace vostrel
