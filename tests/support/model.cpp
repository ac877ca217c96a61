#include "support/model.h"

#include <algorithm>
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

}  // namespace vostrel::test
