#include "support/files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vostrel::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vostrel-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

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

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

::testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected) {
  auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (a == actual.end() && e == expected.end()) return ::testing::AssertionSuccess();
  auto offset = a - actual.begin();
  auto result = ::testing::AssertionFailure();
  result << "lengths " << actual.size() << " and " << expected.size()
         << "; first difference at offset " << offset << " (block " << offset / 2048 << ", byte "
         << offset % 2048 << ")";
  if (a != actual.end() && e != expected.end()) {
    char detail[64];
    std::snprintf(detail, sizeof detail, ": 0x%02X, expected 0x%02X", *a, *e);
    result << detail;
  }
  return result;
}

::testing::AssertionResult asUnprivileged(const std::function<std::string()>& check) {
  auto verdict = [](const std::string& problem) {
    return problem.empty() ? ::testing::AssertionSuccess()
                           : ::testing::AssertionFailure() << problem;
  };
  if (::geteuid() != 0) return verdict(check());
  int channel[2];
  if (::pipe(channel) != 0) return ::testing::AssertionFailure() << "pipe failed";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    constexpr uid_t kNobody = 65534;
    std::string problem =
        ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? check() : "setuid failed";
    if (::write(channel[1], problem.data(), problem.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string problem;
  char buffer[256];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    problem.append(buffer, got);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure() << "child failed";
  return verdict(problem);
}

}  // namespace vostrel::testing
