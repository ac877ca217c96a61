#include "support/files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vostrel::test {

#ifdef __linux__
std::size_t openDescriptors() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}
#endif

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::filesystem::temp_directory_path() / ("vostrel-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(path_)) return;
  }
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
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

::testing::AssertionResult verdictOf(const std::string& problem) {
  return problem.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << problem;
}

::testing::AssertionResult asUnprivileged(const std::function<std::string()>& check) {
#ifdef _WIN32
  return verdictOf(check());
#else
  if (::geteuid() != 0) return verdictOf(check());
  return asUser(kUser, check);
#endif
}

bool mayActAsOthers() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0;
#endif
}

#ifndef _WIN32
bool becomeUser(unsigned uid, const std::vector<unsigned>& alsoIn) {
  std::vector<gid_t> groups = {uid};
  groups.insert(groups.end(), alsoIn.begin(), alsoIn.end());
  return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

::testing::AssertionResult asUser(unsigned uid, const std::function<std::string()>& check,
                                  const std::vector<unsigned>& alsoIn) {
  int channel[2];
  if (::pipe(channel) != 0) return ::testing::AssertionFailure() << "pipe failed";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string problem = becomeUser(uid, alsoIn) ? check() : "setuid failed";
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
  return verdictOf(problem);
}
#else
bool becomeUser(unsigned, const std::vector<unsigned>&) { return false; }
::testing::AssertionResult asUser(unsigned, const std::function<std::string()>&,
                                  const std::vector<unsigned>&) {
  return ::testing::AssertionFailure() << "no other users on Windows";
}
#endif

}  // namespace vostrel::test
