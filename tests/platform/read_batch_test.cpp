// The batched read of a small source against what plain reads of it give. Where the
// system has no ring for it (Windows, a build without liburing, a filter that refuses
// it) the batch declines every file, and these cases skip.
#include "platform/read_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vostrel {
namespace {

using test::Bytes;

constexpr std::size_t kSize = 250;

Bytes someBytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

void append(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A small file opened, then changed by change before the batch reads it.
struct Opened {
  test::TempDir dir;
  SourceFile file;
  std::vector<std::uint8_t> into = std::vector<std::uint8_t>(8192);

  explicit Opened(void (*change)(const std::filesystem::path&) = nullptr,
                  std::size_t size = kSize) {
    test::writeFile(dir / "a.fil", someBytes(size));
    std::error_code ec;
    file = SourceFile::open(dir / "a.fil", ec);
    if (change) change(dir / "a.fil");
  }
  Bytes front(std::size_t size) const {
    return {into.begin(), into.begin() + static_cast<long>(size)};
  }
  // The batch's bytes, then what plain reads give after them.
  Bytes frontThenRest(std::size_t got) {
    Bytes all = front(got);
    std::error_code ec;
    std::vector<std::uint8_t> piece(4096);
    while (std::size_t n = file.read(piece, ec))
      all.insert(all.end(), piece.begin(), piece.begin() + static_cast<long>(n));
    return all;
  }
};

#define READ_SMALL_OR_SKIP(batch, opened, small)                           \
  bool missed = false;                                                     \
  auto small = (batch).readSmall((opened).file, (opened).into, missed);    \
  if (!small && !missed) GTEST_SKIP() << "no ring for batched reads here"; \
  ASSERT_TRUE(small)

// The end shares the last page of the bytes, or the bytes fill their last page: the end
// is then found by a read of its own.
class read_batch_size : public ::testing::TestWithParam<std::size_t> {};

TEST_P(read_batch_size, small_file_comes_whole_with_its_end) {
  const std::size_t size = GetParam();
  ReadBatch batch;
  Opened opened(nullptr, size);
  READ_SMALL_OR_SKIP(batch, opened, small);
  EXPECT_EQ(small->got, size);
  EXPECT_TRUE(small->ended);
  EXPECT_TRUE(test::sameBytes(opened.front(size), someBytes(size)));
}

// What a file gained after its stamp is left for the plain reads, from where the batch's
// bytes end: neither lost nor read twice.
TEST_P(read_batch_size, file_grown_since_its_stamp_goes_on_where_the_bytes_end) {
  const std::size_t size = GetParam();
  ReadBatch batch;
  Opened opened([](const auto& path) { append(path, Bytes(10, 0xAB)); }, size);
  READ_SMALL_OR_SKIP(batch, opened, small);
  EXPECT_GE(small->got, size);
  EXPECT_FALSE(small->ended);
  Bytes expected = someBytes(size);
  expected.insert(expected.end(), 10, 0xAB);
  EXPECT_TRUE(test::sameBytes(opened.frontThenRest(small->got), expected));
}

TEST_P(read_batch_size, file_cut_since_its_stamp_gives_what_is_left) {
  const std::size_t size = GetParam();
  ReadBatch batch;
  Opened opened([](const auto& path) { std::filesystem::resize_file(path, 100); }, size);
  READ_SMALL_OR_SKIP(batch, opened, small);
  EXPECT_EQ(small->got, 100u);
  EXPECT_FALSE(small->ended);
  EXPECT_TRUE(test::sameBytes(opened.frontThenRest(small->got), someBytes(100)));
}

INSTANTIATE_TEST_SUITE_P(sizes, read_batch_size, ::testing::Values(kSize, 4096),
                         [](const auto& info) {
                           return info.param == kSize ? "end_in_the_last_page" : "page_filled";
                         });

TEST(read_batch, file_as_large_as_the_buffer_is_left_to_plain_reads) {
  ReadBatch batch;
  Opened opened;
  opened.into.resize(kSize);
  bool missed = false;
  EXPECT_FALSE(batch.readSmall(opened.file, opened.into, missed));
  EXPECT_FALSE(missed);
}

#ifdef __linux__
// Closes wait for the next batch; none is left open once the batch settles or goes.
TEST(read_batch, files_closed_through_it_are_closed_once_it_settles_or_goes) {
  const std::size_t before = test::openDescriptors();
  {
    ReadBatch batch;
    Opened opened;
    READ_SMALL_OR_SKIP(batch, opened, small);
    batch.close(opened.file);
    EXPECT_FALSE(opened.file.isOpen());
    EXPECT_TRUE(batch.settle());
    EXPECT_FALSE(batch.settle()) << "nothing was left to close";
    std::error_code ec;
    opened.file = SourceFile::open(opened.dir / "a.fil", ec);
    batch.close(opened.file);
  }
  EXPECT_EQ(test::openDescriptors(), before);
}

// Bytes that would have to come from the disk are not waited for: the caller reads them
// the plain way and learns that the files are cold.
TEST(read_batch, bytes_not_in_the_cache_are_left_to_the_plain_read) {
  ReadBatch batch;
  Opened opened;
  {
    Opened warm;  // the batch's ring is made on a file whose bytes are there
    READ_SMALL_OR_SKIP(batch, warm, small);
  }
  const int fd = ::open((opened.dir / "a.fil").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  void* map = ::mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0);
  unsigned char resident = 1;
  ::mincore(map, kSize, &resident);
  ::munmap(map, kSize);
  ::close(fd);
  if (resident & 1) GTEST_SKIP() << "the system keeps this folder's files in memory";
  bool missed = false;
  EXPECT_FALSE(batch.readSmall(opened.file, opened.into, missed));
  EXPECT_TRUE(missed);
}
#endif

}  // namespace
}  // namespace vostrel
