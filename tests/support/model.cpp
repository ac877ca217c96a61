#include "support/model.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace vostrel::test {

Bytes record(int i) {
  static constexpr std::uint8_t kAwkward[] = {0x0A, 0x0D, 0x1A, 0x00, 0xFF, 0xC6};
  Bytes bytes(62);
  bytes[0] = static_cast<std::uint8_t>(1 + i % 255);
  bytes[1] = static_cast<std::uint8_t>(i >> 8);
  bytes[2] = static_cast<std::uint8_t>(i >> 16);
  for (std::size_t k = 3; k < bytes.size(); ++k) bytes[k] = kAwkward[(k + i) % 6];
  return bytes;
}

std::vector<Bytes> records(int count, int first) {
  std::vector<Bytes> list;
  for (int i = first; i < first + count; ++i) list.push_back(record(i));
  return list;
}

std::vector<Bytes> concat(std::vector<Bytes> a, const std::vector<Bytes>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Bytes> join(std::initializer_list<std::vector<Bytes>> parts) {
  std::vector<Bytes> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes amaFile(const std::vector<Bytes>& records, const Bytes& tail) {
  Bytes file(64, 0x00);  // a leading part of zeros must not read as an end mark
  for (const auto& r : records) file.insert(file.end(), r.begin(), r.end());
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

Bytes expectedHeader(std::int64_t n) {
  std::string text = "02000000";
  std::string digits = std::to_string(n);
  text.replace(text.size() - digits.size(), digits.size(), digits);
  Bytes header;
  for (char c : text) header.push_back(static_cast<std::uint8_t>(c - '0' + 0xF0));
  return header;
}

Bytes expectedOutput(const std::vector<Bytes>& records) {
  Bytes out;
  std::size_t blocks = std::max<std::size_t>(1, (records.size() + 33) / 34);
  for (std::size_t b = 0; b < blocks; ++b) {
    Bytes header = expectedHeader(static_cast<std::int64_t>(b));
    out.insert(out.end(), header.begin(), header.end());
    for (std::size_t i = b * 34; i < std::min(records.size(), b * 34 + 34); ++i) {
      out.insert(out.end(), records[i].begin(), records[i].begin() + 60);
    }
  }
  out.resize(blocks * 2048, 0xC6);
  return out;
}

std::vector<Bytes> recordsOf(const Bytes& amaFile) {
  std::vector<Bytes> list;
  for (std::size_t at = 64; at + 62 <= amaFile.size() && amaFile[at] != 0x00; at += 62) {
    list.emplace_back(amaFile.begin() + static_cast<std::ptrdiff_t>(at),
                      amaFile.begin() + static_cast<std::ptrdiff_t>(at + 62));
  }
  return list;
}

namespace {

constexpr std::size_t kBlock = 2048;
constexpr std::size_t kHeader = 8;
constexpr std::size_t kSlot = 60;

// The slots of the last block, from `at`, that hold records.
std::int64_t recordsOfLastBlock(const Bytes& file, std::size_t at, bool first) {
  std::size_t end = at + kBlock;
  while (end > at + kHeader && file[end - 1] == 0xC6) --end;
  const auto slots = static_cast<std::int64_t>((end - at - kHeader + kSlot - 1) / kSlot);
  return std::max<std::int64_t>(slots, first ? 0 : 1);
}

}  // namespace

ModelCheck checkedFile(const Bytes& file) {
  ModelCheck result;
  const std::size_t blocks = file.size() / kBlock;
  result.blocks = static_cast<std::int64_t>(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t at = b * kBlock;
    const auto block = static_cast<std::int64_t>(b);
    const Bytes header = expectedHeader(block);
    if (!std::equal(header.begin(), header.end(), file.begin() + static_cast<std::ptrdiff_t>(at)))
      result.defects.push_back({ModelDefectKind::wrongHeader, block, static_cast<std::int64_t>(at)});
    const std::int64_t records = b + 1 < blocks ? 34 : recordsOfLastBlock(file, at, b == 0);
    for (std::int64_t i = 0; i < records; ++i) {
      const std::size_t slot = at + kHeader + static_cast<std::size_t>(i) * kSlot;
      if (file[slot] == 0x00)
        result.defects.push_back(
            {ModelDefectKind::recordEndMark, block, static_cast<std::int64_t>(slot)});
    }
    result.records += records;
  }
  if (file.size() % kBlock != 0) {
    result.defects.push_back({ModelDefectKind::partialBlock, result.blocks,
                              static_cast<std::int64_t>(blocks * kBlock)});
  }
  if (file.empty()) result.defects.push_back({ModelDefectKind::noBlocks, 0, 0});
  return result;
}

std::vector<RepeatAt> plainRepeats(const std::vector<std::vector<Bytes>>& files) {
  std::map<std::array<std::uint8_t, kSlot>, RecordAt> first;
  std::vector<RepeatAt> repeats;
  for (std::size_t f = 0; f < files.size(); ++f) {
    for (std::size_t r = 0; r < files[f].size(); ++r) {
      const RecordAt at{f, static_cast<std::int64_t>(r)};
      std::array<std::uint8_t, kSlot> carried;
      std::copy_n(files[f][r].begin(), kSlot, carried.begin());
      auto [earlier, added] = first.emplace(carried, at);
      if (!added) repeats.push_back({at, earlier->second});
    }
  }
  return repeats;
}

std::vector<ModelRun> runsOf(const std::vector<RepeatAt>& repeats) {
  std::vector<ModelRun> runs;
  for (const RepeatAt& r : repeats) {
    if (!runs.empty()) {
      ModelRun& run = runs.back();
      const std::int64_t gap =
          r.original.record - (run.original.record + (run.length - 1) * run.step);
      const bool next = r.at == RecordAt{run.first.file, run.first.record + run.length} &&
                        r.original.file == run.original.file;
      if (next && (run.length == 1 ? gap == 0 || gap == 1 : gap == run.step)) {
        if (run.length == 1) run.step = static_cast<int>(gap);
        ++run.length;
        continue;
      }
    }
    runs.push_back({r.at, r.original, 1, 1});
  }
  return runs;
}

}  // namespace vostrel::test
