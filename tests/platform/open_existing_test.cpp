// The opens of an existing file for reading, whichever reader asks: the same answer for
// the same path, and the same identity as the path's own.
#include <gtest/gtest.h>

#include <functional>

#include "platform/file.h"
#include "platform/source_file.h"
#include "support/files.h"

namespace vostrel {
namespace {

// One way to open a path for reading: whether it opened, why not, and which file it is.
struct Opened {
  bool open = false;
  std::error_code ec;
  std::optional<FileId> id;
};

struct Opener {
  const char* name;
  std::function<Opened(const std::filesystem::path&)> open;
};

template <typename Handle>
Opened seen(const Handle& handle, std::error_code ec) {
  return {handle.isOpen(), ec, handle.id()};
}

std::vector<Opener> openers() {
  return {
      {"for_reading",
       [](const std::filesystem::path& p) {
         std::error_code ec;
         File file = File::openForReading(p, ec);
         return seen(file, ec);
       }},
      {"uncached",
       [](const std::filesystem::path& p) {
         std::error_code ec;
         File file = File::openUncached(p, ec);
         return seen(file, ec);
       }},
      {"source",
       [](const std::filesystem::path& p) {
         std::error_code ec;
         SourceFile file = SourceFile::open(p, ec);
         return seen(file, ec);
       }},
  };
}

// What stands at the path, made in a fresh folder, and why an open of it fails.
struct OpenCase {
  const char* name;
  std::function<std::filesystem::path(const test::TempDir&)> make;
  std::errc refused;  // errc{} for a file that opens
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

std::vector<OpenCase> openCases() {
  return {
      {"regular_file",
       [](const test::TempDir& d) {
         test::writeFile(d / "1.ama", test::Bytes(100, 0x31));
         return d / "1.ama";
       },
       std::errc{}},
      {"missing_file", [](const test::TempDir& d) { return d / "none.ama"; },
       std::errc::no_such_file_or_directory},
      {"in_a_missing_folder", [](const test::TempDir& d) { return d / "none" / "1.ama"; },
       std::errc::no_such_file_or_directory},
      {"folder",
       [](const test::TempDir& d) {
         std::filesystem::create_directory(d / "sub");
         return d / "sub";
       },
       std::errc::is_a_directory},
  };
}

class open_existing : public ::testing::TestWithParam<OpenCase> {};

TEST_P(open_existing, answers_alike_for_every_reader) {
  test::TempDir dir;
  const auto path = GetParam().make(dir);
  std::error_code infoError;
  const auto info = fileInfo(path, infoError);
  for (const Opener& opener : openers()) {
    SCOPED_TRACE(opener.name);
    const Opened got = opener.open(path);
    if (GetParam().refused != std::errc{}) {
      EXPECT_FALSE(got.open);
      EXPECT_EQ(got.ec, GetParam().refused) << got.ec.message();
      continue;
    }
    ASSERT_TRUE(got.open) << got.ec.message();
    ASSERT_TRUE(info && got.id);
    EXPECT_EQ(*got.id, info->id);
  }
}

INSTANTIATE_TEST_SUITE_P(table, open_existing, ::testing::ValuesIn(openCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel
