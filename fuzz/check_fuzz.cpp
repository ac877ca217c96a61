// checkBlockFile on arbitrary bytes, against the model's reading of the same file; and on
// what merge writes, which must pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "diagnostics/block_file_checker.h"
#include "fuzz/fuzz_files.h"

using namespace vostrel;

namespace {

constexpr std::size_t kMaxDefects = 20;

test::ModelDefectKind modelKind(DefectKind kind) {
  switch (kind) {
    case DefectKind::noBlocks:
      return test::ModelDefectKind::noBlocks;
    case DefectKind::partialBlock:
      return test::ModelDefectKind::partialBlock;
    case DefectKind::wrongHeader:
      return test::ModelDefectKind::wrongHeader;
    case DefectKind::recordEndMark:
      return test::ModelDefectKind::recordEndMark;
    case DefectKind::tooLong:
      break;  // no input of the fuzzer comes near 2 GB
  }
  fuzz::fail("defect kind");
}

// The checker's verdict on the file, compared with the model's; the model's reading.
test::ModelCheck checkAgainstModel(const fuzz::Bytes& file) {
  const auto path = fuzz::scratch() / "800.fil";
  test::writeFile(path, file);
  const CheckResult result = checkBlockFile(path, kMaxDefects);
  const test::ModelCheck model = test::checkedFile(file);
  if (result.error) fuzz::fail("error on a readable file");
  if (result.blocks != model.blocks) fuzz::fail("block count");
  if (result.records != model.records) fuzz::fail("record count");
  if (result.defectCount != static_cast<std::int64_t>(model.defects.size()))
    fuzz::fail("defect count");
  if (result.defects.size() != std::min(kMaxDefects, model.defects.size()))
    fuzz::fail("defects listed");
  for (std::size_t i = 0; i < result.defects.size(); ++i) {
    const Defect& d = result.defects[i];
    if (test::ModelDefect{modelKind(d.kind), d.block, d.offset} != model.defects[i])
      fuzz::fail("defect differs from the model");
    if (d.kind != DefectKind::wrongHeader) continue;
    const auto at = file.begin() + d.offset;
    const test::Bytes expected = test::expectedHeader(d.block);
    if (!std::equal(d.found.begin(), d.found.end(), at)) fuzz::fail("header found");
    if (!std::equal(d.expected.begin(), d.expected.end(), expected.begin()))
      fuzz::fail("header expected");
  }
  if (result.wellFormed() != model.defects.empty()) fuzz::fail("verdict");
  return model;
}

// The records cut from the bytes, as merge takes them from an AMA file, copies times.
std::vector<fuzz::Bytes> recordsFrom(const std::uint8_t* data, std::size_t size, int copies) {
  fuzz::Bytes ama(kLeadingPartSize, 0x00);
  ama.insert(ama.end(), data, data + size);
  const auto once = test::recordsOf(ama);
  std::vector<fuzz::Bytes> records;
  for (int i = 0; i < copies; ++i) records.insert(records.end(), once.begin(), once.end());
  return records;
}

// Whatever merge writes passes. Every record counts, but for all-0xC6 records at the
// end, which read as filler; a last block after the first still counts one record.
void checkRoundTrip(const std::vector<fuzz::Bytes>& records) {
  const test::ModelCheck model = checkAgainstModel(test::expectedOutput(records));
  if (!model.defects.empty()) fuzz::fail("merge's output has defects");
  const auto filler = [](const fuzz::Bytes& r) {
    return std::all_of(r.begin(), r.begin() + kCarriedSize,
                       [](std::uint8_t b) { return b == kFiller; });
  };
  const auto all = static_cast<std::int64_t>(records.size());
  const auto fillerAtEnd = std::find_if_not(records.rbegin(), records.rend(), filler) -
                           records.rbegin();
  const std::int64_t lastBlock = all == 0 ? 0 : (all - 1) / kRecordsPerBlock;
  const std::int64_t least = lastBlock * kRecordsPerBlock + (lastBlock > 0 ? 1 : 0);
  if (model.records != std::max(all - fillerAtEnd, least)) fuzz::fail("records of merge's output");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: even, the bytes are an 800 file; odd, they are records to merge, given
  // 1 + byte / 2 times so that outputs of many blocks come too.
  if (data[0] % 2 == 0) {
    checkAgainstModel(fuzz::Bytes(data + 1, data + size));
  } else {
    checkRoundTrip(recordsFrom(data + 1, size - 1, 1 + data[0] / 2));
  }
  return 0;
}
