// checkAgainstSources on what merge writes from sources cut from the input, then changed
// as the input says: a byte flipped, the file cut short or made longer, two slots
// swapped. The verdict must be the model's (the bytes equal to its output or not), the
// first defect in the block of the first difference, and every record it names the one
// expected in its slot. Shared between two to four threads, the check must find exactly
// what it finds on one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/conversion_run.h"
#include "diagnostics/source_check.h"
#include "fuzz/fuzz_files.h"

using namespace vostrel;

namespace {

using fuzz::Input;

// The change the input asks of merge's output.
void change(fuzz::Bytes& file, Input& in) {
  const std::uint8_t kind = in.byte();
  if (file.empty()) return;
  switch (kind % 5) {
    case 0:
      return;
    case 1:
      file[in.number() % file.size()] ^= static_cast<std::uint8_t>(1 | in.byte());
      return;
    case 2:
      file.resize(in.number() % file.size());
      return;
    case 3: {
      const fuzz::Bytes more = in.bytes(in.number() % 8192);
      file.insert(file.end(), more.begin(), more.end());
      return;
    }
    default: {
      const std::size_t slots = file.size() / kBlockSize * kRecordsPerBlock;
      auto at = [&](std::size_t s) {
        return file.begin() +
               static_cast<std::ptrdiff_t>(s / kRecordsPerBlock * kBlockSize + kHeaderSize +
                                           s % kRecordsPerBlock * kCarriedSize);
      };
      const std::size_t a = in.number() % slots, b = in.number() % slots;
      std::swap_ranges(at(a), at(a) + kCarriedSize, at(b));
    }
  }
}

// The global number of each source's first record.
std::vector<std::int64_t> firstOf(const std::vector<std::vector<fuzz::Bytes>>& sources) {
  std::vector<std::int64_t> first;
  std::int64_t n = 0;
  for (const auto& s : sources) {
    first.push_back(n);
    n += static_cast<std::int64_t>(s.size());
  }
  return first;
}

void checkNamedRecords(const SourceCheck& result, const fuzz::Bytes& file,
                       const std::vector<fuzz::Bytes>& all,
                       const std::vector<std::int64_t>& first) {
  auto global = [&](const RecordPlace& p) { return first[p.file] + p.record; };
  for (const SourceDefect& d : result.defects) {
    if (d.kind != SourceDefectKind::wrongRecord) continue;
    const std::int64_t slot = d.block * kRecordsPerBlock + d.slot;
    if (global(d.expected) != slot) fuzz::fail("the record named is not the one of its slot");
    const auto bytes = file.begin() + d.offset;
    if (std::equal(bytes, bytes + kCarriedSize, all[slot].begin())) fuzz::fail("equal slot named");
    if (d.foundAs != FoundAs::previous && d.foundAs != FoundAs::next) continue;
    const std::int64_t found = global(d.foundRecord);
    if (found != slot + (d.foundAs == FoundAs::next ? 1 : -1)) fuzz::fail("neighbour named");
    if (!std::equal(bytes, bytes + kCarriedSize, all[found].begin()))
      fuzz::fail("neighbour differs");
  }
}

std::size_t firstDifference(const fuzz::Bytes& a, const fuzz::Bytes& b) {
  auto n = std::min(a.size(), b.size());
  return static_cast<std::size_t>(
      std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first -
      a.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const auto& dir = fuzz::scratch();
  PathList paths;
  std::vector<std::vector<fuzz::Bytes>> taken;
  for (int i = 0, count = 1 + in.byte() % 4; i < count; ++i) {
    const fuzz::Bytes content = in.bytes(in.byte() * 64 + in.byte());
    paths.push_back(dir / ("s" + std::to_string(i) + ".fil"));
    test::writeFile(paths.back(), content);
    taken.push_back(test::recordsOf(content));
  }
  const auto output = dir / "800.fil";
  if (!ConversionRun({.output = output}).run(paths).blockCount) fuzz::fail("merge failed");
  std::vector<fuzz::Bytes> all;
  for (const auto& s : taken) all.insert(all.end(), s.begin(), s.end());
  const fuzz::Bytes expected = test::expectedOutput(all);
  fuzz::Bytes file = test::readFile(output);
  if (file != expected) fuzz::fail("merge differs from the model");
  change(file, in);
  test::writeFile(output, file);

  const SourceCheck result = checkAgainstSources(output, paths, 20, {.most = 1});
  const unsigned threads = 2 + in.byte() % 3;
  if (checkAgainstSources(output, paths, 20, {.most = threads, .leastBytes = 0}) != result) {
    fuzz::fail("shared between threads, the check finds otherwise");
  }
  if (result.error || !result.notTaken.empty()) fuzz::fail("not read");
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (result.sources[i].records != static_cast<std::int64_t>(taken[i].size())) {
      fuzz::fail("records of a source");
    }
  }
  if (result.matches() != (file == expected)) fuzz::fail("verdict");
  if (result.defects.size() !=
      std::min<std::size_t>(20, static_cast<std::size_t>(result.defectCount)))
    fuzz::fail("defects listed");
  if (result.matches()) return 0;
  const std::size_t differs = firstDifference(file, expected);
  if (static_cast<std::size_t>(result.defects[0].offset) / kBlockSize != differs / kBlockSize)
    fuzz::fail("first defect not in the block of the first difference");
  checkNamedRecords(result, file, all, firstOf(taken));
  return 0;
}
