#include "diagnostics/source_check.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <span>
#include <thread>

#include "platform/file.h"
#include "platform/run_error.h"

namespace vostrel {
namespace {

using Slot = std::span<const std::uint8_t, kCarriedSize>;

// What the sources and the 800 file are each read in: small enough that the two fit in a
// core's own cache together, so that the comparison finds there the bytes that the
// system's copy has just written. With 1 MiB each they did not, and the check took 5 %
// longer on a warm cache.
constexpr std::size_t kPieceSize = 128 * kBlockSize;

bool isFiller(std::uint8_t b) { return b == kFiller; }

// Sixteen bytes at a time: a vector type of GCC and Clang, one SSE2 or NEON register where
// the machine has them.
using Lanes = std::uint64_t __attribute__((vector_size(16)));

Lanes lanesAt(const std::uint8_t* bytes) {
  Lanes lanes;
  std::memcpy(&lanes, bytes, sizeof lanes);
  return lanes;
}

// The 60 carried bytes compared in four loads a side, the last overlapping the third, with
// no call for each record: the check compares every record of the run, and a call to
// memcmp for each took a sixth of its time.
bool sameCarried(const std::uint8_t* a, const std::uint8_t* b) {
  static_assert(kCarriedSize == 60);
  const Lanes differ = (lanesAt(a) ^ lanesAt(b)) | (lanesAt(a + 16) ^ lanesAt(b + 16)) |
                       (lanesAt(a + 32) ^ lanesAt(b + 32)) | (lanesAt(a + 44) ^ lanesAt(b + 44));
  return (differ[0] | differ[1]) == 0;
}

SourceDefect defectAt(SourceDefectKind kind, std::int64_t block, int slot, std::int64_t offset) {
  SourceDefect d;
  d.kind = kind;
  d.block = block;
  d.slot = slot;
  d.offset = offset;
  return d;
}

// Which file a reader holds at which record, and as it stood: where one thread's share
// of the check ends inside a source, the next share must have gone on in the same file,
// unchanged, from the same record.
struct Held {
  RecordPlace place;
  FileId id;
  FileStamp stamp;
  friend bool operator==(const Held&, const Held&) = default;
};

// What the sources' sizes foretold of their records, shared by the threads of a check:
// once a source gives another count, before the last thread's first record, some thread
// began elsewhere than one thread would be, and they all stop, for the check to be made
// again on one.
struct Foretold {
  const std::vector<std::int64_t>& counts;
  RecordPlace lastStart;
  std::atomic<bool> wrong = false;

  void ended(std::size_t file, std::int64_t records) {
    const bool before =
        file < lastStart.file || (file == lastStart.file && records <= lastStart.record);
    if (before && records != counts[file]) wrong.store(true, std::memory_order_relaxed);
  }
  bool isWrong() const { return wrong.load(std::memory_order_relaxed); }
};

// The records that merge would take from the list, file after file, as one stream: the
// merge's own reader, the output skipped as merge skips it. The stream may begin at a
// record of any file, for a share of the check that begins inside the list.
class ExpectedRecords {
 public:
  ExpectedRecords(const PathList& paths, std::optional<FileId> output, SourceCheck& result,
                  RecordPlace from = {}, Foretold* foretold = nullptr)
      : paths_(paths),
        output_(output),
        result_(result),
        from_(from),
        foretold_(foretold),
        next_(from.file) {
    result_.sources.resize(paths.size());
  }

  // Whether a record is at hand; reads on, file after file, to find one.
  bool more() {
    while (at_ == count_) {
      if (at_ > 0) keepPrevious();
      at_ = count_ = 0;
      if (!open_ && !openNext()) return false;
      batch_ = reader_.readRecords(kMostAtOnce);
      count_ = batch_.size() / kRecordSize;
      if (count_ == 0) finishFile();
    }
    return true;
  }
  Slot current() const { return Slot(batch_.data() + at_ * kRecordSize, kCarriedSize); }
  RecordPlace place() const { return {file_, record_}; }
  void advance() {
    ++at_;
    ++record_;
  }
  // Passes the records at hand that equal the slots in a row, up to room of them: how many.
  int skipEqual(const std::uint8_t* slots, int room) {
    const std::size_t most = std::min(static_cast<std::size_t>(room), count_ - at_);
    const std::uint8_t* record = batch_.data() + at_ * kRecordSize;
    std::size_t k = 0;
    while (k < most && sameCarried(slots + k * kCarriedSize, record + k * kRecordSize)) {
      ++k;
    }
    at_ += k;
    record_ += static_cast<std::int64_t>(k);
    return static_cast<int>(k);
  }
  // The record before the current one, when there was one.
  std::optional<Slot> previous() const {
    if (at_ > 0) return Slot(batch_.data() + (at_ - 1) * kRecordSize, kCarriedSize);
    if (!hasPrevious_) return std::nullopt;
    return Slot(previous_);
  }
  RecordPlace previousPlace() const {
    return at_ > 0 ? RecordPlace{file_, record_ - 1} : previousPlace_;
  }
  // The file of the record at hand; its stamp as it was opened, or as it is now.
  std::optional<Held> held(bool now) {
    if (!more()) return std::nullopt;
    auto id = reader_.fileId();
    auto stamp = now ? reader_.stampNow() : reader_.stamp();
    if (!id || !stamp) return std::nullopt;
    return Held{place(), *id, *stamp};
  }
  // The records that are left, all read and counted.
  std::int64_t countRest() {
    std::int64_t rest = 0;
    while (more()) {
      const auto n = static_cast<std::int64_t>(count_ - at_);
      rest += n;
      record_ += n;
      at_ = count_;
    }
    return rest;
  }

 private:
  static constexpr std::size_t kMostAtOnce = 1 << 16;

  // The batch's last record outlives the batch, as the one before the next.
  void keepPrevious() {
    std::memcpy(previous_.data(), batch_.data() + (at_ - 1) * kRecordSize, kCarriedSize);
    previousPlace_ = {file_, record_ - 1};
    hasPrevious_ = true;
  }

  void notRead(std::size_t i) {
    result_.notTaken.push_back({i, paths_[i], NotTakenKind::notRead, reader_.error()});
    result_.sources[i].end = RecordsEnd::readError;
    if (foretold_) foretold_->ended(i, 0);
  }

  bool openNext() {
    while (next_ < paths_.size()) {
      const std::size_t i = next_++;
      if (!reader_.open(paths_[i])) {
        notRead(i);
        continue;
      }
      if (auto id = reader_.fileId(); id && output_ && *id == *output_) {
        result_.notTaken.push_back({i, paths_[i], NotTakenKind::skipped, RunError::sourceIsOutput});
        reader_.close();
        continue;
      }
      const bool first = i == from_.file;
      if (first && from_.record > 0 && !reader_.skipRecords(from_.record)) {
        notRead(i);
        reader_.close();
        continue;
      }
      file_ = i;
      record_ = first ? from_.record : 0;
      open_ = true;
      return true;
    }
    return false;
  }

  void finishFile() {
    SourceTaken& taken = result_.sources[file_];
    taken.records = record_;
    taken.end = reader_.recordsEnd();
    taken.dropped = reader_.tailSize();
    if (taken.end == RecordsEnd::readError || reader_.changed()) {
      result_.notTaken.push_back({file_, paths_[file_], NotTakenKind::notRead, reader_.error()});
    }
    if (foretold_) foretold_->ended(file_, record_);
    reader_.close();
    open_ = false;
  }

  const PathList& paths_;
  std::optional<FileId> output_;
  SourceCheck& result_;
  RecordPlace from_;
  Foretold* foretold_;
  AmaFileReader reader_{kPieceSize};
  bool open_ = false;
  std::size_t next_ = 0;     // the next path to open
  std::size_t file_ = 0;     // the path being read
  std::int64_t record_ = 0;  // the current record's number in it
  std::span<const std::uint8_t> batch_;
  std::size_t at_ = 0;
  std::size_t count_ = 0;
  std::array<std::uint8_t, kCarriedSize> previous_{};
  RecordPlace previousPlace_;
  bool hasPrevious_ = false;
};

// The 800 file's blocks compared, one after another, with what merge would write.
class Comparison {
 public:
  Comparison(ExpectedRecords& expected, std::size_t maxDefects, SourceCheck& result,
             std::int64_t firstBlock = 0)
      : expected_(expected), maxDefects_(maxDefects), result_(result), blocks_(firstBlock) {}

  std::int64_t blocks() const { return blocks_; }

  void block(std::span<const std::uint8_t, kBlockSize> bytes) {
    const std::int64_t n = blocks_++;
    // Merge begins a block after the first only for a record.
    if (n > 0 && !expected_.more()) {
      if (extraBlocks_++ == 0) firstExtra_ = n;
      return;
    }
    const std::int64_t at = n * static_cast<std::int64_t>(kBlockSize);
    if (n > 0) header_.setNumber(static_cast<std::int32_t>(n));
    if (!std::equal(header_.bytes().begin(), header_.bytes().end(), bytes.begin())) {
      SourceDefect d = defectAt(SourceDefectKind::wrongHeader, n, 0, at);
      d.expectedHeader = header_.bytes();
      std::copy_n(bytes.begin(), kHeaderSize, d.foundHeader.begin());
      add(d);
    }
    // Runs of equal records are passed in one loop; a slot that differs is looked at alone.
    int s = 0;
    auto slot = [&](int k) { return bytes.subspan(slotOffset(k)).first<kCarriedSize>(); };
    while (s < kRecordsPerBlock && expected_.more()) {
      resolvePending();
      const int same = expected_.skipEqual(slot(s).data(), kRecordsPerBlock - s);
      s += same;
      if (same > 0) continue;
      compare(slot(s), where(n, s));
      expected_.advance();
      ++s;
    }
    for (; s < kRecordsPerBlock; ++s) checkFiller(slot(s), where(n, s));
  }

  // partial: the bytes after the last whole block.
  static std::size_t slotOffset(int slot) {
    return kHeaderSize + static_cast<std::size_t>(slot) * kCarriedSize;
  }
  static SourceDefect where(std::int64_t block, int slot) {
    return defectAt(SourceDefectKind::wrongRecord, block, slot,
                    block * static_cast<std::int64_t>(kBlockSize) +
                        static_cast<std::int64_t>(slotOffset(slot)));
  }

  void end(std::size_t partial) {
    const std::int64_t at = blocks_ * static_cast<std::int64_t>(kBlockSize);
    if (expected_.more()) resolvePending();
    if (blocks_ == 0 || expected_.more()) {
      SourceDefect d = defectAt(SourceDefectKind::endedEarly, blocks_, 0, at);
      if (expected_.more()) d.expected = expected_.place();
      d.count = expected_.countRest();
      add(d);
    }
    if (extraBlocks_ > 0) {
      SourceDefect d = defectAt(SourceDefectKind::extraBlocks, firstExtra_, 0,
                                firstExtra_ * static_cast<std::int64_t>(kBlockSize));
      d.count = extraBlocks_;
      add(d);
    }
    if (partial > 0) add(defectAt(SourceDefectKind::partialBlock, blocks_, 0, at));
  }

  // For a share that ends before the file does: the wrong record in its last slot may be
  // the one expected next, which stands at the next share's beginning.
  void stop() {
    if (expected_.more()) resolvePending();
  }

 private:
  void compare(Slot slot, SourceDefect d) {
    resolvePending();
    if (std::equal(slot.begin(), slot.end(), expected_.current().begin())) return;
    d.expected = expected_.place();
    std::copy_n(slot.begin(), kRepeatHeadSize, d.found.begin());
    auto previous = expected_.previous();
    if (std::all_of(slot.begin(), slot.end(), isFiller)) {
      d.foundAs = FoundAs::filler;
    } else if (previous && std::equal(slot.begin(), slot.end(), previous->begin())) {
      d.foundAs = FoundAs::previous;
      d.foundRecord = expected_.previousPlace();
    }
    // Whether the slot holds the next record is known once that record is read.
    if (add(d) && d.foundAs == FoundAs::other) {
      pending_ = result_.defects.size() - 1;
      std::copy(slot.begin(), slot.end(), pendingSlot_.begin());
    }
  }

  void resolvePending() {
    if (!pending_) return;
    auto next = expected_.current();
    if (std::equal(next.begin(), next.end(), pendingSlot_.begin())) {
      result_.defects[*pending_].foundAs = FoundAs::next;
      result_.defects[*pending_].foundRecord = expected_.place();
    }
    pending_.reset();
  }

  void checkFiller(Slot slot, SourceDefect d) {
    auto first = std::find_if_not(slot.begin(), slot.end(), isFiller);
    if (first == slot.end()) return;
    d.kind = SourceDefectKind::notFiller;
    d.offset += first - slot.begin();
    std::copy(first, std::min(first + kRepeatHeadSize, slot.end()), d.found.begin());
    add(d);
  }

  // Whether the defect was listed, beside being counted.
  bool add(const SourceDefect& defect) {
    ++result_.defectCount;
    if (result_.defects.size() >= maxDefects_) return false;
    result_.defects.push_back(defect);
    return true;
  }

  ExpectedRecords& expected_;
  std::size_t maxDefects_;
  SourceCheck& result_;
  BlockHeader header_;
  std::int64_t blocks_;
  std::int64_t extraBlocks_ = 0;
  std::int64_t firstExtra_ = 0;
  std::optional<std::size_t> pending_;  // a wrong record that may be the next one
  std::array<std::uint8_t, kCarriedSize> pendingSlot_{};
};

// Reads the file's whole blocks to the comparison, up to most bytes; the bytes after the
// last, or nothing when reading failed or the sizes foretold wrongly.
std::optional<std::size_t> readBlocks(File& file, Comparison& comparison, std::error_code& ec,
                                      std::uint64_t most = UINT64_MAX,
                                      const Foretold* foretold = nullptr) {
  std::vector<std::uint8_t> buffer(kPieceSize);
  std::size_t size = 0;
  for (;;) {
    if (foretold && foretold->isWrong()) return std::nullopt;
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - size, most));
    const std::size_t got = file.readUpTo(std::span(buffer).subspan(size, room), ec);
    if (ec) return std::nullopt;
    most -= got;
    const bool atEnd = got < room || most == 0;
    size += got;
    const std::size_t blocks = size / kBlockSize;
    for (std::size_t b = 0; b < blocks; ++b) {
      comparison.block(std::span(buffer).subspan(b * kBlockSize).first<kBlockSize>());
    }
    std::memmove(buffer.data(), buffer.data() + blocks * kBlockSize, size - blocks * kBlockSize);
    size -= blocks * kBlockSize;
    if (atEnd) return size;
  }
}

std::int64_t blocksFor(std::int64_t records) {
  return std::max<std::int64_t>(1, (records + kRecordsPerBlock - 1) / kRecordsPerBlock);
}

void addTotals(SourceCheck& result) {
  for (const SourceTaken& taken : result.sources) result.records += taken.records;
  result.blocks = blocksFor(result.records);
}

// The whole check on the calling thread, the 800 file open.
SourceCheck checkInOne(File& checked, const PathList& sources, std::size_t maxDefects) {
  SourceCheck result;
  ExpectedRecords expected(sources, checked.id(), result);
  Comparison comparison(expected, maxDefects, result);
  auto partial = readBlocks(checked, comparison, result.error);
  if (!partial) return result;
  comparison.end(*partial);
  addTotals(result);
  return result;
}

// One thread's share of the check: the blocks from start.block up to end (the last
// share: to the end of the file), what it found, and where in the sources it began and
// where it left them.
struct Share {
  std::int64_t block = 0;
  RecordPlace start;
  std::optional<std::int64_t> end;
  SourceCheck result;
  std::optional<Held> began;
  std::optional<Held> reached;
  Foretold* foretold = nullptr;
};

void checkShare(const std::filesystem::path& file, const PathList& sources, std::size_t maxDefects,
                Share& share) {
  SourceCheck& result = share.result;
  File checked = File::openForReading(file, result.error);
  if (!checked.isOpen() || !checked.seek(share.block * kBlockSize, result.error)) return;
  // A later share begins a record early, to know the one before its first as one thread
  // knows it: a slot that holds it is named so.
  const RecordPlace from = {share.start.file, share.start.record - (share.block > 0 ? 1 : 0)};
  ExpectedRecords expected(sources, checked.id(), result, from, share.foretold);
  if (share.block > 0 && expected.more() && expected.place() == from) expected.advance();
  share.began = expected.held(false);
  Comparison comparison(expected, maxDefects, result, share.block);
  const std::uint64_t most =
      share.end ? static_cast<std::uint64_t>(*share.end - share.block) * kBlockSize : UINT64_MAX;
  auto partial = readBlocks(checked, comparison, result.error, most, share.foretold);
  if (!partial) return;
  if (!share.end) return comparison.end(*partial);
  if (comparison.blocks() != *share.end) return;
  comparison.stop();
  share.reached = expected.held(true);
}

// What a source's size tells of the records that merge would take from it, as though
// none ended early. A folder gives none, as it gives none when it is read.
std::int64_t predictedCount(const FileInfo& info, std::optional<FileId> output) {
  if (info.kind != FileKind::regular || (output && info.id == *output)) return 0;
  return recordsInSize(info.size);
}

// Whether the record at index begins with the end mark; false when it cannot be read.
bool markedAt(File& file, std::int64_t index) {
  std::array<std::uint8_t, 1> first{};
  std::error_code ec;
  return file.seek(static_cast<std::uint64_t>(amaRecordOffset(index)), ec) &&
         file.readUpTo(first, ec) == 1 && first[0] == kEndMark;
}

// The count of a source whose last record begins with the end mark, as one that ends its
// records with a mark and fills the rest with marks or zeros: the first of the marks at
// its end, found by halving. A guess, which the threads confirm as they read.
std::int64_t unmarkedCount(const std::filesystem::path& path, std::int64_t count) {
  if (count == 0) return count;
  std::error_code ec;
  File file = File::openForReading(path, ec);
  if (!file.isOpen() || !markedAt(file, count - 1)) return count;
  std::int64_t low = 0;
  std::int64_t high = count - 1;  // marked
  while (low < high) {
    const std::int64_t mid = low + (high - low) / 2;
    if (markedAt(file, mid)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return high;
}

// Up to this many sources, each is looked at where its records would end (a few reads
// of one byte); beyond, the calls would cost more than a check of small files gains.
constexpr std::size_t kMostLookedAt = 1000;

// Each source's count foretold; nothing when one cannot be seen, or is a pipe or a
// device: its size says nothing, and what a share read of it could not be read again
// by the check on one thread.
std::optional<std::vector<std::int64_t>> predictedRecords(const PathList& sources,
                                                          std::optional<FileId> output) {
  std::vector<std::int64_t> counts;
  counts.reserve(sources.size());
  const bool lookAtEnds = sources.size() <= kMostLookedAt;
  for (const auto& path : sources) {
    std::error_code ec;
    auto info = fileInfo(path, ec);
    if (!info || info->kind == FileKind::other) return std::nullopt;
    const std::int64_t count = predictedCount(*info, output);
    counts.push_back(lookAtEnds ? unmarkedCount(path, count) : count);
  }
  return counts;
}

// Where the records of the files before file end, walking the list from its start on.
struct Walk {
  std::size_t file = 0;
  std::int64_t before = 0;
};

// The file and record of the stream's record number first, no lower than the last asked.
RecordPlace placeOf(const std::vector<std::int64_t>& counts, std::int64_t first, Walk& walk) {
  while (walk.before + counts[walk.file] <= first) walk.before += counts[walk.file++];
  return {walk.file, first - walk.before};
}

// The shares: as many as asked, each of whole blocks, the first record of each found
// from the counts foretold. None begins at a file's first record, since a share reads the
// record before its first from the same file.
std::vector<Share> sharesFor(const std::vector<std::int64_t>& counts, unsigned most) {
  std::int64_t total = 0;
  for (std::int64_t n : counts) total += n;
  const std::int64_t blocks = blocksFor(total);
  std::vector<Share> shares(1);
  Walk walk;
  for (unsigned k = 1; k < most; ++k) {
    std::int64_t block = std::max(blocks * k / most, shares.back().block + 1);
    RecordPlace start;
    while (block < blocks && (start = placeOf(counts, block * kRecordsPerBlock, walk)).record == 0)
      ++block;
    if (block >= blocks) break;
    shares.back().end = block;
    shares.emplace_back().block = block;
    shares.back().start = start;
  }
  return shares;
}

// Whether the share after went on where the one before stopped, in the same file as it
// stood: then each compared the slots with the records that one thread compares them
// with, and what the two found is what one thread finds.
bool agree(const Share& before, const Share& after) {
  return !before.result.error && before.reached && after.began &&
         after.began->place == after.start && *before.reached == *after.began &&
         !after.result.error;
}

// The later share's defects after the earlier ones', as many listed as the cap allows.
void addDefects(SourceCheck& result, const SourceCheck& part, std::size_t maxDefects) {
  result.defectCount += part.defectCount;
  const std::size_t room = maxDefects - std::min(maxDefects, result.defects.size());
  const std::size_t taken = std::min(room, part.defects.size());
  result.defects.insert(result.defects.end(), part.defects.begin(),
                        part.defects.begin() + static_cast<std::ptrdiff_t>(taken));
}

// The shares' findings as one check's: each share took the sources from its own first
// one on, and found the defects of its own blocks.
SourceCheck joined(std::vector<Share>& shares, std::size_t maxDefects) {
  SourceCheck result = std::move(shares[0].result);
  for (std::size_t k = 1; k < shares.size(); ++k) {
    SourceCheck& part = shares[k].result;
    const auto from = static_cast<std::ptrdiff_t>(shares[k].start.file);
    std::copy(part.sources.begin() + from, part.sources.end(), result.sources.begin() + from);
    result.notTaken.insert(result.notTaken.end(), part.notTaken.begin(), part.notTaken.end());
    addDefects(result, part, maxDefects);
  }
  addTotals(result);
  return result;
}

// Each share on a thread of its own, the first on the calling one; a share whose thread
// cannot be had is checked here after the first.
void checkShares(const std::filesystem::path& file, const PathList& sources, std::size_t maxDefects,
                 std::vector<Share>& shares) {
  std::vector<std::thread> threads;
  std::vector<Share*> here = {&shares[0]};
  for (std::size_t k = 1; k < shares.size(); ++k) {
    try {
      threads.emplace_back(checkShare, std::cref(file), std::cref(sources), maxDefects,
                           std::ref(shares[k]));
    } catch (const std::system_error&) {
      here.push_back(&shares[k]);
    }
  }
  for (Share* share : here) checkShare(file, sources, maxDefects, *share);
  for (std::thread& thread : threads) thread.join();
}

// The check in shares when the sources are large enough and the machine has the cores;
// nothing when it is checked on one thread or the shares do not agree.
std::optional<SourceCheck> checkInShares(const std::filesystem::path& file, const PathList& sources,
                                         std::size_t maxDefects, std::optional<FileId> output,
                                         CheckThreads threads) {
  const unsigned most =
      threads.most > 0 ? threads.most : std::min(4u, std::thread::hardware_concurrency());
  if (most < 2) return std::nullopt;
  auto counts = predictedRecords(sources, output);
  if (!counts) return std::nullopt;
  std::uint64_t bytes = 0;
  for (std::int64_t n : *counts) bytes += static_cast<std::uint64_t>(n) * kRecordSize;
  if (bytes < threads.leastBytes) return std::nullopt;
  std::vector<Share> shares = sharesFor(*counts, most);
  if (shares.size() < 2) return std::nullopt;
  Foretold foretold{*counts, shares.back().start};
  for (Share& share : shares) share.foretold = &foretold;
  checkShares(file, sources, maxDefects, shares);
  if (foretold.isWrong()) return std::nullopt;
  for (std::size_t k = 1; k < shares.size(); ++k) {
    if (!agree(shares[k - 1], shares[k])) return std::nullopt;
  }
  return joined(shares, maxDefects);
}

}  // namespace

SourceCheck checkAgainstSources(const std::filesystem::path& file, const PathList& sources,
                                std::size_t maxDefects, CheckThreads threads) {
  SourceCheck unopened;
  File checked = File::openForReading(file, unopened.error);
  if (!checked.isOpen()) return unopened;
  if (auto shared = checkInShares(file, sources, maxDefects, checked.id(), threads)) {
    return std::move(*shared);
  }
  return checkInOne(checked, sources, maxDefects);
}

}  // namespace vostrel
