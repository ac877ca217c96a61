// The large run, by hand: AMA data generated on the fly, and a block-by-block check of
// the 800.fil that merge made of it. See scripts/large_run.sh.
//   large_run generate RECORDS SEED         writes an AMA file to standard output
//   large_run verify 800.fil RECORDS SEED... checks the output of those inputs in order
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Record i of the input with this seed; byte 0 is never the end mark.
void makeRecord(std::uint64_t seed, std::uint64_t i, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(1 + i % 255);
  for (int k = 1; k < 9; ++k) out[k] = static_cast<std::uint8_t>(i >> (8 * (k - 1)));
  out[9] = static_cast<std::uint8_t>(seed);
  for (int k = 10; k < 62; ++k) out[k] = static_cast<std::uint8_t>(i * 31 + seed * 7 + k);
}

int generate(std::uint64_t records, std::uint64_t seed) {
  std::vector<std::uint8_t> chunk(62 * 16384);
  std::vector<std::uint8_t> leading(64, 0x55);
  if (::write(1, leading.data(), leading.size()) != 64) return 1;
  for (std::uint64_t i = 0; i < records;) {
    std::size_t n = 0;
    for (; n < 16384 && i < records; ++n, ++i) makeRecord(seed, i, chunk.data() + 62 * n);
    for (std::size_t done = 0; done < 62 * n;) {
      ssize_t put = ::write(1, chunk.data() + done, 62 * n - done);
      if (put <= 0) return 1;
      done += static_cast<std::size_t>(put);
    }
  }
  return 0;
}

std::string header(std::uint64_t n) {
  std::string text = "02000000";
  std::string digits = std::to_string(n);
  text.replace(text.size() - digits.size(), digits.size(), digits);
  for (char& c : text) c = static_cast<char>(c - '0' + 0xF0);
  return text;
}

int verify(const char* path, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& inputs) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return std::perror(path), 1;
  std::uint64_t total = 0;
  for (auto [records, seed] : inputs) total += records;
  std::size_t input = 0;
  std::uint64_t inInput = 0, written = 0, blocks = 0;
  std::uint8_t block[2048], expected[62];
  while (std::fread(block, 1, sizeof block, f) == sizeof block) {
    if (std::memcmp(block, header(blocks).data(), 8) != 0) {
      return std::printf("block %llu: wrong header\n", static_cast<unsigned long long>(blocks)), 1;
    }
    if (blocks == 999'999 || blocks == 1'000'000) {
      char ascii[9] = {};
      for (int k = 0; k < 8; ++k) ascii[k] = static_cast<char>(block[k] - 0xC0);
      std::printf("block %llu: header %s\n", static_cast<unsigned long long>(blocks), ascii);
    }
    for (int slot = 0; slot < 34; ++slot) {
      const std::uint8_t* at = block + 8 + 60 * slot;
      if (written == total) {
        for (int k = 0; k < 60; ++k) {
          if (at[k] != 0xC6)
            return std::printf("block %llu: bad filler\n", static_cast<unsigned long long>(blocks)),
                   1;
        }
        continue;
      }
      while (inInput == inputs[input].first) ++input, inInput = 0;
      makeRecord(inputs[input].second, inInput++, expected);
      if (std::memcmp(at, expected, 60) != 0) {
        return std::printf("block %llu slot %d: wrong record\n",
                           static_cast<unsigned long long>(blocks), slot),
               1;
      }
      ++written;
    }
    ++blocks;
  }
  bool whole =
      std::feof(f) && std::ftell(f) == static_cast<long>(blocks * 2048) && written == total;
  std::fclose(f);
  std::printf("%llu blocks, %llu records checked: %s\n", static_cast<unsigned long long>(blocks),
              static_cast<unsigned long long>(written), whole ? "all correct" : "INCOMPLETE");
  return whole ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 4) return generate(std::stoull(argv[2]), std::stoull(argv[3]));
  if (mode == "verify" && argc >= 5 && argc % 2 == 1) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> inputs;
    for (int i = 3; i + 1 < argc; i += 2)
      inputs.emplace_back(std::stoull(argv[i]), std::stoull(argv[i + 1]));
    return verify(argv[2], inputs);
  }
  std::fprintf(stderr, "usage: large_run generate RECORDS SEED | verify 800.fil RECORDS SEED...\n");
  return 2;
}
