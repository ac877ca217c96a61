// AmaFileReader on arbitrary bytes, against the model's reading of the same file.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "conversion/ama_file_reader.h"
#include "fuzz/fuzz_files.h"

using namespace vostrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the buffer size, so that records straddle refills everywhere.
  const std::size_t bufferSize = 1 + data[0] * 5u;
  const fuzz::Bytes file(data + 1, data + size);
  const auto path = fuzz::scratch() / "a.fil";
  test::writeFile(path, file);

  AmaFileReader reader(bufferSize);
  if (!reader.open(path)) fuzz::fail("open");
  const auto expected = test::recordsOf(file);
  std::size_t n = 0;
  while (auto record = reader.readRecord()) {
    if (n == expected.size() || !std::equal(record->begin(), record->end(), expected[n].begin())) {
      fuzz::fail("record differs from the model");
    }
    ++n;
  }
  if (n != expected.size()) fuzz::fail("records missing");
  if (reader.error()) fuzz::fail("error on a readable file");
  const std::size_t after = file.size() < 64 ? 0 : file.size() - 64 - 62 * n;
  switch (reader.recordsEnd()) {
    case RecordsEnd::shortLeadingPart:
      if (file.size() >= 64) fuzz::fail("leading part");
      break;
    case RecordsEnd::endOfFile:
      if (after != 0) fuzz::fail("end of file");
      break;
    case RecordsEnd::shortTail:
      if (after == 0 || after >= 62 || reader.tailSize() != after) fuzz::fail("short tail");
      break;
    case RecordsEnd::endMark:
      if (after < 62 || file[64 + 62 * n] != 0x00) fuzz::fail("end mark");
      break;
    default:
      fuzz::fail("how the records ended");
  }
  return 0;
}
