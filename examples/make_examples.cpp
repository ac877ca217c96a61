// The sample AMA files of examples/, made from the test model: writes them into DIR,
// or with --check tells whether those in DIR are still what the model gives.
//   make_examples [--check] DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/model.h"

namespace {

using vostrel::test::Bytes;

struct Sample {
  const char* name;
  Bytes bytes;
};

// 30 records, then 10 more and a short tail that merge drops: 40 records, two blocks.
std::vector<Sample> samples() {
  using namespace vostrel::test;
  return {{"ama1.fil", amaFile(records(30))},
          {"ama2.fil", amaFile(records(10, 30), Bytes(17, 0x1A))}};
}

Bytes read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: make_examples [--check] DIR\n");
    return 2;
  }
  std::filesystem::path dir = argv[argc - 1];
  int status = 0;
  for (const auto& [name, bytes] : samples()) {
    bool ok = check ? read(dir / name) == bytes : write(dir / name, bytes);
    if (!ok) {
      std::fprintf(
          stderr, "%s: %s\n", (dir / name).string().c_str(),
          check ? "not what the model gives; run scripts/make_examples.sh" : "not written");
      status = 1;
    }
  }
  return status;
}
