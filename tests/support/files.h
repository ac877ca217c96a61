// Fixtures for the tests: temporary folders, files, and a byte comparison that says where.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/model.h"

namespace vostrel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // The names in the folder, sorted.
  std::vector<std::string> names() const { return namesIn(path_); }
  static std::vector<std::string> namesIn(const std::filesystem::path& folder);

 private:
  std::filesystem::path path_;
};

#ifdef __linux__
// How many descriptors this process holds open.
std::size_t openDescriptors();
#endif

// Equal, or the first offset where they differ and both lengths.
::testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected);

// Success for an empty text, else a failure that says it.
::testing::AssertionResult verdictOf(const std::string& problem);

// Runs check as a user who is not root (in a child process when we are root), so that
// file permissions hold; check returns an empty text when all is well.
::testing::AssertionResult asUnprivileged(const std::function<std::string()>& check);

// Two ordinary users who share folders with us, by number: acting as one needs no
// account, only root.
inline constexpr unsigned kUser = 65534;
inline constexpr unsigned kOtherUser = 65533;
// Whether this process may act as those users; the tests that need two users skip
// without it.
bool mayActAsOthers();
// Becomes user uid, its group of the same number and no other but those of alsoIn; for
// a child process.
bool becomeUser(unsigned uid, const std::vector<unsigned>& alsoIn = {});
// Runs check in a child process as user uid, a member of alsoIn too; needs
// mayActAsOthers().
::testing::AssertionResult asUser(unsigned uid, const std::function<std::string()>& check,
                                  const std::vector<unsigned>& alsoIn = {});
// A group that neither of the users is in unless told so.
inline constexpr unsigned kBilling = 4242;

}  // namespace vostrel::test
