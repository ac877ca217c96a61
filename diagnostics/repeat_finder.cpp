// The two passes over the files, each file read as merge reads it; what they found is
// kept by the Search (repeat_search.h).
#include "diagnostics/repeat_finder.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "conversion/ama_file_reader.h"
#include "diagnostics/repeat_search.h"
#include "diagnostics/run_shared.h"
#include "platform/run_error.h"
#include "platform/source_file.h"

namespace vostrel {
namespace {

using repeats::runShared;
using repeats::Search;

// False for a pipe, a device and the like, whose records cannot be read a second time.
// A path that does not exist or names a folder passes: opening it tells why it fails.
bool rereadable(const std::filesystem::path& path) {
  using std::filesystem::file_type;
  std::error_code ec;
  auto type = std::filesystem::status(path, ec).type();
  return type == file_type::regular || type == file_type::not_found ||
         type == file_type::directory || type == file_type::none;
}

// The first pass finds a file's stamp, the second must find the same one; a file is
// read no further than its length at open, so that one that grows is read as it was.
bool stampAgrees(Search& search, std::size_t file, std::optional<FileStamp> now, bool again) {
  auto& stamp = search.stampOf(file);
  if (!again) {
    stamp = now;
    return true;
  }
  if (stamp == now) return true;
  search.unread(file, RunError::sourceChanged);
  return false;
}

std::int64_t recordsIn(std::optional<FileStamp> stamp) {
  if (!stamp) return std::numeric_limits<std::int64_t>::max();
  return recordsInSize(stamp->size);
}

// One pass over one AMA file: visit takes each record, at most `most` of them, and
// says false to stop.
template <typename Visit>
void passAmaFile(AmaFileReader& reader, const std::filesystem::path& path, std::size_t file,
                 std::int64_t most, bool again, Search& search, Visit&& visit) {
  if (!rereadable(path)) return search.unread(file, RunError::sourceNotRereadable);
  if (!reader.open(path)) return search.unread(file, reader.error());
  if (!stampAgrees(search, file, reader.stamp(), again)) return reader.close();
  most = std::min(most, recordsIn(reader.stamp()));
  std::int64_t count = 0;
  for (; auto record = reader.readRecord(); ++count) {
    if (count == most) {
      search.unread(file, RunError::sourceChanged);
      break;
    }
    if (!visit(record->first<kCarriedSize>())) break;
  }
  if (reader.recordsEnd() == RecordsEnd::readError || reader.changed()) {
    search.unread(file, reader.error());
  }
  if (again && count < most) search.unread(file, RunError::sourceChanged);
  reader.close();
}

// A quarter of merge's buffer: the search holds few other buffers, and on small inputs
// these count for much of its memory.
constexpr std::size_t kReaderBuffer = AmaFileReader::kDefaultBufferSize / 4;

// The first pass over the files not yet taken, one at a time, until `hashed` (this
// hasher's records) reaches `upTo`.
void hashFiles(const PathList& paths, Search& search, std::size_t hasher, AmaFileReader& reader,
               std::atomic<std::size_t>& next, std::int64_t& hashed,
               std::int64_t upTo = std::numeric_limits<std::int64_t>::max()) {
  while (!search.failed() && hashed < upTo) {
    const std::size_t i = next++;
    if (i >= paths.size()) return;
    std::int64_t count = 0;
    passAmaFile(reader, paths[i], i, std::numeric_limits<std::int64_t>::max(), false, search,
                [&](CarriedView bytes) {
                  return ++count + hashed <= Search::kMaxRecords && search.note(hasher, bytes);
                });
    search.counted(i, count);
    hashed += count;
  }
}

// The first pass, alone until the input proves large, then with a second thread.
void hashAmaFiles(const PathList& paths, Search& search, AmaFileReader& reader) {
  std::atomic<std::size_t> next = 0;
  std::int64_t hashed = 0;
  hashFiles(paths, search, 0, reader, next, hashed, search.aloneUpTo());
  runShared(next < paths.size(), [&](std::size_t hasher) {
    if (hasher == 0) return hashFiles(paths, search, 0, reader, next, hashed);
    AmaFileReader own(kReaderBuffer);
    std::int64_t helped = 0;
    hashFiles(paths, search, 1, own, next, helped);
  });
}

void searchAmaFiles(const PathList& paths, Search& search) {
  AmaFileReader reader(kReaderBuffer);
  hashAmaFiles(paths, search, reader);
  if (!search.beginSecondPass()) return;
  search.watch([&] { return reader.stampNow(); });
  for (std::size_t i = 0; i < paths.size(); ++i) {
    search.beginFileAgain(i);
    if (search.recordsOf(i) > 0 && !search.failedSoFar(i)) {
      passAmaFile(reader, paths[i], i, search.recordsOf(i), true, search, [&](CarriedView bytes) {
        search.lookUp(bytes);
        return search.keepHolding();
      });
    }
    search.endFileAgain();
  }
  search.watch({});
}

// One pass over the first `records` slots of an 800 file; visit says false to stop.
template <typename Visit>
void passSlots(const std::filesystem::path& path, std::int64_t records, bool again, Search& search,
               Visit&& visit) {
  std::error_code ec;
  SourceFile file = SourceFile::open(path, ec);
  if (!file.isOpen()) return search.unread(0, ec);
  if (!stampAgrees(search, 0, file.stamp(), again)) return;
  // Asked only in the second pass, while this file is open.
  if (again) search.watch([&] { return file.stampNow(); });
  std::vector<std::uint8_t> buffer(256 * kBlockSize);
  while (records > 0) {
    std::size_t got = 0;
    for (std::size_t more = 1; got < buffer.size() && more > 0 && !ec; got += more) {
      more = file.read(std::span(buffer).subspan(got), ec);
    }
    if (ec) return search.unread(0, ec);
    for (std::size_t at = 0; at + kBlockSize <= got && records > 0; at += kBlockSize) {
      for (int slot = 0; slot < kRecordsPerBlock && records > 0; ++slot, --records) {
        auto from =
            buffer.begin() + static_cast<std::ptrdiff_t>(at + kHeaderSize + slot * kCarriedSize);
        if (!visit(CarriedView(&*from, kCarriedSize))) return;
      }
    }
    if (got < buffer.size() && records > 0) return search.unread(0, RunError::sourceChanged);
  }
}

std::int64_t slotOffset(std::int64_t record) { return blockSlotOf(record).offset; }

}  // namespace

RepeatReport findRepeatedRecords(const PathList& paths, const RepeatFound& onRepeat,
                                 const RepeatOptions& options) {
  Search search(paths, amaRecordOffset, onRepeat, options);
  searchAmaFiles(paths, search);
  return search.takeReport();
}

RepeatReport findRepeatedSlots(const std::filesystem::path& path, std::int64_t records,
                               const RepeatFound& onRepeat, const RepeatOptions& options) {
  const PathList paths{path};
  Search search(paths, slotOffset, onRepeat, options);
  if (!search.allows(records)) return search.takeReport();
  if (!rereadable(path)) {
    search.unread(0, RunError::sourceNotRereadable);
    return search.takeReport();
  }
  std::int64_t count = 0;
  passSlots(path, records, false, search,
            [&](CarriedView bytes) { return ++count, search.note(0, bytes); });
  search.counted(0, count);
  if (!search.beginSecondPass()) return search.takeReport();
  search.beginFileAgain(0);
  if (!search.failedSoFar(0)) {
    passSlots(path, search.recordsOf(0), true, search, [&](CarriedView bytes) {
      search.lookUp(bytes);
      return search.keepHolding();
    });
  }
  search.watch({});
  search.endFileAgain();
  return search.takeReport();
}

BlockSlot blockSlotOf(std::int64_t record) {
  const std::int64_t block = record / kRecordsPerBlock;
  const int slot = static_cast<int>(record % kRecordsPerBlock);
  return {block, slot,
          block * static_cast<std::int64_t>(kBlockSize) + static_cast<std::int64_t>(kHeaderSize) +
              slot * static_cast<std::int64_t>(kCarriedSize)};
}

}  // namespace vostrel
