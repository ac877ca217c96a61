// The search for repeats on a few small AMA files cut from the input, with repeats and
// near repeats planted on purpose, against a plain search of every record kept in a map;
// with the real hash and with hashes that make collisions common, so that the comparison
// of the bytes decides; alone and helped by a second thread. The same records, in a row,
// make an 800 file for the slot search.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/cli.h"
#include "diagnostics/repeat_finder.h"
#include "fuzz/fuzz_files.h"

using namespace vostrel;

namespace {

using fuzz::Input;

// The next record: new bytes, a copy of an earlier one, a copy with one byte changed, or
// one of a few records of the model, which repeat one another often.
fuzz::Bytes nextRecord(Input& in, const std::vector<fuzz::Bytes>& earlier) {
  const std::uint8_t control = in.byte();
  const int kind = control % 4;
  if (kind == 0) return in.exactly(kRecordSize);
  if (kind == 3 || earlier.empty()) return test::record(control / 4 % 8);
  fuzz::Bytes r = earlier[control / 4 % earlier.size()];
  if (kind == 2) {
    const std::size_t at = in.byte() % kRecordSize;
    r[at] ^= static_cast<std::uint8_t>(in.byte() | 1);
  }
  return r;
}

// An AMA file of up to 39 records and a tail of up to 61 bytes.
fuzz::Bytes nextFile(Input& in, std::vector<fuzz::Bytes>& earlier) {
  std::vector<fuzz::Bytes> records;
  for (int n = in.byte() % 40; n > 0; --n) {
    records.push_back(nextRecord(in, earlier));
    earlier.push_back(records.back());
  }
  return test::amaFile(records, in.exactly(in.byte() % kRecordSize));
}

struct Case {
  PathList paths;
  std::vector<std::vector<fuzz::Bytes>> content;  // the records of each path, as merge reads them
  std::vector<std::size_t> missing;               // the places of paths that do not exist
};

// Up to 4 files, then a list of up to 6 paths: the files, some twice, and missing ones.
Case buildCase(Input& in, const std::filesystem::path& dir) {
  std::vector<fuzz::Bytes> files;
  std::vector<fuzz::Bytes> earlier;
  for (int n = 1 + in.byte() % 4; n > 0; --n) {
    files.push_back(nextFile(in, earlier));
    test::writeFile(dir / ("f" + std::to_string(files.size() - 1) + ".fil"), files.back());
  }
  Case c;
  for (int n = 1 + in.byte() % 6; n > 0; --n) {
    const std::size_t f = in.byte() % (files.size() + 1);
    if (f == files.size()) {
      c.missing.push_back(c.paths.size());
      c.paths.push_back(dir / ("missing" + std::to_string(c.paths.size()) + ".fil"));
      c.content.emplace_back();
    } else {
      c.paths.push_back(dir / ("f" + std::to_string(f) + ".fil"));
      c.content.push_back(test::recordsOf(files[f]));
    }
  }
  return c;
}

std::uint64_t oneHashForAll(CarriedView) { return 42; }
std::uint64_t fourHashes(CarriedView bytes) { return hashCarried(bytes) & 3; }

// The runs found, and each run's first bytes checked against its first record.
std::vector<test::ModelRun> runsFound(const std::vector<std::vector<fuzz::Bytes>>& content,
                                      const auto& search) {
  std::vector<test::ModelRun> runs;
  search([&](const RepeatRun& r) {
    if (r.first.file >= content.size() ||
        r.first.record >= static_cast<std::int64_t>(content[r.first.file].size()))
      fuzz::fail("run outside the records");
    const fuzz::Bytes& first = content[r.first.file][static_cast<std::size_t>(r.first.record)];
    if (!std::equal(r.head.begin(), r.head.end(), first.begin())) fuzz::fail("run's first bytes");
    runs.push_back({{r.first.file, r.first.record},
                    {r.original.file, r.original.record},
                    r.length,
                    r.step});
  });
  return runs;
}

void compareCounts(const std::vector<std::vector<fuzz::Bytes>>& content,
                   const std::vector<test::RepeatAt>& repeats, const RepeatReport& report) {
  std::int64_t records = 0;
  for (const auto& file : content) records += static_cast<std::int64_t>(file.size());
  if (report.error) fuzz::fail("no memory for a few records");
  if (report.records != records) fuzz::fail("records looked at");
  if (report.repeated != static_cast<std::int64_t>(repeats.size())) fuzz::fail("repeat count");
}

// The exit status of the duplicates command, from what the search found.
cli::ExitStatus exitStatus(bool allRead, bool repeats) {
  return !allRead  ? cli::ExitStatus::failed
         : repeats ? cli::ExitStatus::repeatsFound
                   : cli::ExitStatus::ok;
}

void searchFiles(const Case& c, const RepeatOptions& options) {
  RepeatReport report;
  const auto runs = runsFound(c.content, [&](const RepeatFound& onRepeat) {
    report = findRepeatedRecords(c.paths, onRepeat, options);
  });
  const auto repeats = test::plainRepeats(c.content);
  if (runs != test::runsOf(repeats)) fuzz::fail("runs differ from the plain search");
  compareCounts(c.content, repeats, report);
  if (report.unread.size() != c.missing.size()) fuzz::fail("unread files");
  for (std::size_t i = 0; i < c.missing.size(); ++i) {
    const SourceNotTaken& file = report.unread[i];
    if (file.index != c.missing[i] || file.path != c.paths[c.missing[i]] ||
        file.reason != std::errc::no_such_file_or_directory)
      fuzz::fail("unread file or reason");
  }
  if (exitStatus(report.unread.empty(), report.repeated > 0) !=
      exitStatus(c.missing.empty(), !repeats.empty()))
    fuzz::fail("exit status");
}

// The records of the list in a row, as merge writes them, searched by slot.
void searchSlots(const Case& c, const RecordHash& hash, const std::filesystem::path& dir) {
  std::vector<fuzz::Bytes> all;
  for (const auto& file : c.content) all = test::concat(std::move(all), file);
  const auto path = dir / "800.fil";
  test::writeFile(path, test::expectedOutput(all));
  const std::vector<std::vector<fuzz::Bytes>> content = {all};
  RepeatReport report;
  const auto runs = runsFound(content, [&](const RepeatFound& onRepeat) {
    report = findRepeatedSlots(path, static_cast<std::int64_t>(all.size()), onRepeat,
                               {.hash = hash});
  });
  const auto repeats = test::plainRepeats(content);
  if (runs != test::runsOf(repeats)) fuzz::fail("slot runs differ from the plain search");
  compareCounts(content, repeats, report);
  if (!report.unread.empty()) fuzz::fail("800 file not read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const auto& dir = fuzz::scratch();
  const Case c = buildCase(in, dir);
  for (const RecordHash& hash : {RecordHash(hashCarried), RecordHash(fourHashes),
                                 RecordHash(oneHashForAll)}) {
    searchFiles(c, {.hash = hash});
    searchFiles(c, {.hash = hash, .aloneUpTo = 1});  // a second thread from the second file on
    searchSlots(c, hash, dir);
  }
  return 0;
}
