#include "support/file_bytes.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vostrel::test {

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    std::abort();
  }
}

namespace {

// In large pieces: byte by byte, a sanitized build spends seconds on a few megabytes.
template <class Container>
Container readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Container all;
  char piece[65536];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    all.insert(all.end(), piece, piece + in.gcount());
  }
  return all;
}

}  // namespace

Bytes readFile(const std::filesystem::path& path) { return readAll<Bytes>(path); }

std::string readText(const std::filesystem::path& path) { return readAll<std::string>(path); }

}  // namespace vostrel::test
