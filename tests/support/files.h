// Fixtures for the tests: temporary folders, AMA files built from records, an
// independent model of the 800 block file, and a byte comparison that says where.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vostrel::testing {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // The names in the folder, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

// A 62-byte record numbered i: byte 0 never the end mark, the rest full of 0x0A, 0x0D, 0x1A.
Bytes record(int i);
std::vector<Bytes> records(int count, int first = 0);
// An AMA file: a leading part, the records, then tail as it stands.
Bytes amaFile(const std::vector<Bytes>& records, const Bytes& tail = {});
// The 800 file that the records must give, built without the code under test.
Bytes expectedOutput(const std::vector<Bytes>& records);
// "02000000" with its last digits replaced by those of n, in EBCDIC.
Bytes expectedHeader(std::int64_t n);

void writeFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes readFile(const std::filesystem::path& path);

// Equal, or the first offset where they differ and both lengths.
::testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected);

// Runs check as a user who is not root (in a child process when we are root), so that
// file permissions hold; check returns an empty text when all is well.
::testing::AssertionResult asUnprivileged(const std::function<std::string()>& check);

}  // namespace vostrel::testing
