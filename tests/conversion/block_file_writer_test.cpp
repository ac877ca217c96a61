#include "conversion/block_file_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/run_error.h"
#include "support/faults.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

RecordView view(const Bytes& record) { return RecordView(record.data(), kRecordSize); }

// A header and the records, as a run writes them, then commit; false at the first failure.
bool writeAndCommit(BlockFileWriter& out, const std::vector<Bytes>& records) {
  bool ok = out.writeHeader(BlockHeader());
  for (std::size_t i = 0; ok && i < records.size(); ++i) ok = out.writeRecord(view(records[i]));
  return ok && out.commit();
}

TEST(block_file_writer, appends_header_record_bytes_and_filler) {
  test::TempDir dir;
  BlockFileWriter out(kBlockSize);
  ASSERT_TRUE(out.create(dir / "800.fil"));
  Bytes record = test::record(7);
  ASSERT_TRUE(out.writeHeader(BlockHeader()));
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(out.writeRecord(view(record)));
  ASSERT_TRUE(out.writeFiller(3000));
  EXPECT_EQ(out.bytesWritten(), 8 + 40 * 60 + 3000);
  EXPECT_FALSE(std::filesystem::exists(dir / "800.fil")) << "nothing shows before commit";
  ASSERT_TRUE(out.commit());

  Bytes expected(kInitialHeader.begin(), kInitialHeader.end());
  for (int i = 0; i < 40; ++i) expected.insert(expected.end(), record.begin(), record.begin() + 60);
  expected.resize(expected.size() + 3000, kFiller);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expected));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"800.fil"});
}

TEST(block_file_writer, replaces_earlier_output_only_on_commit) {
  test::TempDir dir;
  test::writeFile(dir / "800.fil", kOld);
  {
    BlockFileWriter out;
    ASSERT_TRUE(out.create(dir / "800.fil"));
    ASSERT_TRUE(out.writeHeader(BlockHeader()));
    EXPECT_EQ(readFile(dir / "800.fil"), kOld);
  }  // destroyed without commit: given up
  EXPECT_EQ(readFile(dir / "800.fil"), kOld);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"800.fil"});

  BlockFileWriter out;
  ASSERT_TRUE(out.create(dir / "800.fil"));
  ASSERT_TRUE(out.commit());
  EXPECT_TRUE(readFile(dir / "800.fil").empty()) << "the old contents are gone";
}

struct FaultCase {
  const char* name;
  IoOp op;
  int n;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class block_file_writer_fault : public ::testing::TestWithParam<FaultCase> {};

// A full disk at the first or a later write, or at close, or a failed final move.
TEST_P(block_file_writer_fault, leaves_earlier_output_and_no_temporary_file) {
  test::TempDir dir;
  test::writeFile(dir / "800.fil", kOld);
  test::FailNth faults(GetParam().op, GetParam().n,
                       std::make_error_code(std::errc::no_space_on_device));
  BlockFileWriter out(kBlockSize);
  ASSERT_TRUE(out.create(dir / "800.fil", &faults));
  EXPECT_FALSE(writeAndCommit(out, test::records(200)));
  EXPECT_EQ(out.error(), std::errc::no_space_on_device);
  EXPECT_FALSE(out.writeRecord(view(test::record(1)))) << "a failed writer stays failed";
  EXPECT_EQ(readFile(dir / "800.fil"), kOld);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"800.fil"});
}

INSTANTIATE_TEST_SUITE_P(table, block_file_writer_fault,
                         ::testing::Values(FaultCase{"first_write", IoOp::write, 1},
                                           FaultCase{"third_write", IoOp::write, 3},
                                           FaultCase{"last_write", IoOp::write, 6},
                                           FaultCase{"close", IoOp::close, 1},
                                           FaultCase{"replace", IoOp::replace, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ShortCase {
  const char* name;
  int shortWrite;    // this write takes only 1000 of its bytes
  int failingWrite;  // this write fails with "file too large"; 0 for none
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class block_file_writer_short_write : public ::testing::TestWithParam<ShortCase> {};

// A write that comes back short, as at a file-size limit, is not the whole: the writer
// writes the rest, and fails when that fails. A buffer of one block and 200 records make
// six writes, the sixth at commit.
TEST_P(block_file_writer_short_write, writes_the_rest_or_fails) {
  test::TempDir dir;
  test::writeFile(dir / "800.fil", kOld);
  test::FailNth failing(IoOp::write, GetParam().failingWrite,
                        std::make_error_code(std::errc::file_too_large));
  test::ShortWrite faults(GetParam().shortWrite, 1000, &failing);
  BlockFileWriter out(kBlockSize);
  ASSERT_TRUE(out.create(dir / "800.fil", &faults));
  const auto records = test::records(200);
  bool ok = writeAndCommit(out, records);
  if (GetParam().failingWrite == 0) {
    ASSERT_TRUE(ok) << out.error().message();
    Bytes expected(kInitialHeader.begin(), kInitialHeader.end());
    for (const auto& r : records) expected.insert(expected.end(), r.begin(), r.begin() + 60);
    EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expected));
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.error(), std::errc::file_too_large);
    EXPECT_EQ(readFile(dir / "800.fil"), kOld);
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"800.fil"});
}

INSTANTIATE_TEST_SUITE_P(table, block_file_writer_short_write,
                         ::testing::Values(ShortCase{"first_write_short", 1, 0},
                                           ShortCase{"last_write_short", 6, 0},
                                           ShortCase{"short_then_file_too_large", 1, 2},
                                           ShortCase{"last_short_then_file_too_large", 6, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every name under the folder, folders too, and the bytes of each file.
std::map<std::string, Bytes> contentsOf(const std::filesystem::path& folder) {
  std::map<std::string, Bytes> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const auto name = entry.path().lexically_relative(folder).generic_string();
    contents[name] = entry.is_regular_file() ? readFile(entry.path()) : Bytes{};
  }
  return contents;
}

using std::filesystem::perms;
constexpr perms kReadOnly = perms::owner_read | perms::group_read | perms::others_read;
constexpr perms kOpenToAll = perms::owner_all | perms::group_read | perms::group_exec |
                             perms::others_read | perms::others_exec;

struct RefusedOutput {
  const char* name;
  std::function<void(const test::TempDir& dir)> prepare;
  const char* output;
  std::error_code error;
  bool evenForRoot;  // refused to whoever runs the tests too, root included
  bool posixModes;   // the case is made of folder modes, which Windows does not have
};

void PrintTo(const RefusedOutput& c, std::ostream* os) { *os << c.name; }

class block_file_writer_refused : public ::testing::TestWithParam<RefusedOutput> {};

// The writer refuses with the system's reason, as an ordinary user, and leaves the folder
// as it found it.
TEST_P(block_file_writer_refused, leaves_everything_as_it_was) {
  const auto& c = GetParam();
#ifdef _WIN32
  if (c.posixModes) GTEST_SKIP() << "folder permissions are POSIX modes";
#endif
  test::TempDir dir;
  c.prepare(dir);
  const auto before = contentsOf(dir.path());
  auto refused = [&]() -> std::string {
    BlockFileWriter out;
    if (out.create(dir / c.output)) return "created";
    if (out.error() != c.error) return out.error().message();
    return {};
  };
  if (c.evenForRoot) {
    EXPECT_TRUE(test::verdictOf(refused())) << "refused to the tests' own user";
  }
  EXPECT_TRUE(test::asUnprivileged(refused));
  EXPECT_EQ(contentsOf(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    table, block_file_writer_refused,
    ::testing::Values(RefusedOutput{"output_is_a_folder",
                                    [](const auto& dir) {
                                      std::filesystem::create_directory(dir / "800.fil");
                                      std::filesystem::permissions(dir.path(), perms::all);
                                    },
                                    "800.fil", std::make_error_code(std::errc::is_a_directory),
                                    true, false},
                      // Renaming over a read-only 800.fil would succeed; it is refused, as
                      // replacing it in place would be.
                      RefusedOutput{"read_only_output",
                                    [](const auto& dir) {
                                      test::writeFile(dir / "800.fil", kOld);
                                      std::filesystem::permissions(dir / "800.fil", kReadOnly);
                                      std::filesystem::permissions(dir.path(), perms::all);
                                    },
                                    "800.fil", RunError::outputReadOnly, true, false},
                      RefusedOutput{"folder_it_may_not_write",
                                    [](const auto& dir) {
                                      std::filesystem::create_directory(dir / "locked");
                                      std::filesystem::permissions(dir / "locked", kOpenToAll);
                                      std::filesystem::permissions(dir.path(), kOpenToAll);
                                    },
                                    "locked/800.fil", RunError::folderNotWritable, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The open dialog offers "*.fil": a temporary file must never look like an AMA file.
TEST(block_file_writer, temporary_name_never_matches_fil) {
  std::vector<std::filesystem::path> names = {temporaryNameFor("dir/800.fil")};
  for (std::uint32_t tag : {0u, 0xffffffffu, 0x0f11u}) {
    names.push_back(temporaryNameFor("dir/800.fil", tag));
  }
  for (const auto& name : names) {
    EXPECT_EQ(name.parent_path(), "dir");
    std::string lower = name.filename().string();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_FALSE(lower.ends_with(".fil")) << lower;
  }
}

}  // namespace
}  // namespace vostrel
