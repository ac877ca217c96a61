// AMA files of records that all differ, for the benchmarks that search them for repeats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace bench {

// Record i of a transfer: byte 0 never the end mark, every record different.
inline void makeRecord(std::uint64_t i, std::uint8_t* out) {
  std::uint64_t x = i * 0x9E3779B97F4A7C15 + 1;
  out[0] = static_cast<std::uint8_t>(1 + i % 255);
  for (int k = 1; k < 62; ++k) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9;
    out[k] = static_cast<std::uint8_t>(x >> 56);
  }
  for (int k = 1; k < 9; ++k) out[k] = static_cast<std::uint8_t>(i >> (8 * (k - 1)));
}

// Records first to first + count - 1, written in chunks, so that the writer stays small.
inline void writeAmaFile(const std::filesystem::path& path, std::uint64_t first,
                         std::uint64_t count) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint8_t> chunk(62 * 16384, 0x55);
  out.write(reinterpret_cast<const char*>(chunk.data()), 64);
  for (std::uint64_t i = first; i < first + count;) {
    std::size_t n = 0;
    for (; n < 16384 && i < first + count; ++n, ++i) makeRecord(i, chunk.data() + 62 * n);
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(62 * n));
  }
}

}  // namespace bench
