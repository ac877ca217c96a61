#include "conversion/ama_file_reader.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/run_error.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

struct ReadCase {
  const char* name;
  Bytes file;
  std::vector<Bytes> expected;
  RecordsEnd end;
  std::size_t tail = 0;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

std::vector<Bytes> readAll(AmaFileReader& reader) {
  std::vector<Bytes> got;
  while (auto r = reader.readRecord()) got.emplace_back(r->begin(), r->end());
  return got;
}

Bytes withEndMarkAt(int k, int total) {
  auto list = records(total);
  list[k][0] = 0x00;
  return amaFile(list);
}

Bytes zerosBut(std::uint8_t first) {
  Bytes r(62, 0x00);
  r[0] = first;
  return r;
}

std::vector<ReadCase> readCases() {
  return {
      {"empty", {}, {}, RecordsEnd::shortLeadingPart},
      {"inside_leading_part", Bytes(63, 0x41), {}, RecordsEnd::shortLeadingPart},
      {"leading_part_only", Bytes(64, 0x41), {}, RecordsEnd::endOfFile},
      {"one_byte_short_of_a_record", Bytes(125, 0x41), {}, RecordsEnd::shortTail, 61},
      {"exactly_one_record", amaFile(records(1)), records(1), RecordsEnd::endOfFile},
      {"short_tail_dropped", amaFile(records(3), Bytes(61, 0x41)), records(3),
       RecordsEnd::shortTail, 61},
      {"one_byte_tail", amaFile(records(3), Bytes{0x41}), records(3), RecordsEnd::shortTail, 1},
      {"end_mark_in_record_0", withEndMarkAt(0, 5), {}, RecordsEnd::endMark},
      {"end_mark_in_record_3_hides_the_rest", withEndMarkAt(3, 10), records(3),
       RecordsEnd::endMark},
      {"only_byte_0_counts", amaFile({zerosBut(0x01)}), {zerosBut(0x01)}, RecordsEnd::endOfFile},
      {"many_records", amaFile(records(5000)), records(5000), RecordsEnd::endOfFile},
  };
}

// The smallest buffer makes records straddle every refill; the default one does not.
class ama_file_reader : public ::testing::TestWithParam<std::tuple<ReadCase, std::size_t>> {};

TEST_P(ama_file_reader, reads_records_until_they_end) {
  const auto& [c, bufferSize] = GetParam();
  test::TempDir dir;
  test::writeFile(dir / "a.fil", c.file);
  AmaFileReader reader(bufferSize);
  ASSERT_TRUE(reader.open(dir / "a.fil"));
  EXPECT_EQ(readAll(reader), c.expected);
  EXPECT_EQ(reader.recordsEnd(), c.end);
  EXPECT_EQ(reader.tailSize(), c.tail);
  EXPECT_FALSE(reader.readRecord()) << "records must stay ended";
  EXPECT_FALSE(reader.error());
  EXPECT_FALSE(reader.changed()) << "a file left alone did not change";
}

INSTANTIATE_TEST_SUITE_P(table, ama_file_reader,
                         ::testing::Combine(::testing::ValuesIn(readCases()),
                                            ::testing::Values(std::size_t{0}, std::size_t{1000},
                                                              AmaFileReader::kDefaultBufferSize)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

TEST(ama_file_reader_open, refuses_what_is_not_a_readable_file) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "folder.fil");
  AmaFileReader reader;
  EXPECT_FALSE(reader.open(dir / "missing.fil"));
  EXPECT_EQ(reader.error(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(reader.open(dir / "folder.fil"));
  EXPECT_EQ(reader.error(), std::errc::is_a_directory);
  EXPECT_FALSE(reader.open(""));
  EXPECT_TRUE(reader.error());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.fil")) << "open must never create";
}

#ifndef _WIN32  // named pipes are a POSIX matter
TEST(ama_file_reader_open, reads_a_pipe_without_seeking) {
  test::TempDir dir;
  auto fifo = dir / "pipe.fil";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { test::writeFile(fifo, amaFile(records(100), Bytes(7, 1))); });
  AmaFileReader reader(200);
  ASSERT_TRUE(reader.open(fifo));
  EXPECT_EQ(readAll(reader), records(100));
  EXPECT_EQ(reader.tailSize(), 7u);
  writer.join();
}
#endif

#ifdef __linux__
// Whether the system tells a read that would wait for the disk: overlayfs, a container's
// root, does not.
bool systemTellsWaits(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  char byte;
  iovec one{&byte, 1};
  const bool tells = ::preadv2(fd, &one, 1, 0, RWF_NOWAIT) >= 0 || errno != EOPNOTSUPP;
  ::close(fd);
  return tells;
}

// False when the system keeps the file's pages all the same, as a folder in memory does.
bool dropFromCache(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  void* map = ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0);
  unsigned char resident = 1;
  ::mincore(map, 1, &resident);
  ::munmap(map, 1);
  ::close(fd);
  return (resident & 1) == 0;
}

// The first read of a file says whether its bytes had to come from the disk, which
// starts the run reading ahead; where the system cannot tell, it says they may have.
// The records are the same either way.
TEST(ama_file_reader_open, first_read_tells_whether_the_bytes_came_from_the_disk) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(3)));
  const bool tells = systemTellsWaits(dir / "a.fil");
  AmaFileReader reader;
  reader.noticeWaits(true);
  ASSERT_TRUE(reader.open(dir / "a.fil"));
  EXPECT_EQ(readAll(reader), records(3));
  EXPECT_EQ(reader.waited(), !tells) << "its bytes were in the cache";
  if (!tells) return;
  if (!dropFromCache(dir / "a.fil"))
    GTEST_SKIP() << "the system keeps this folder's files in memory";
  ASSERT_TRUE(reader.open(dir / "a.fil"));
  EXPECT_EQ(readAll(reader), records(3));
  EXPECT_TRUE(reader.waited());
}
#endif

TEST(ama_file_reader_open, serves_one_file_after_another) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(2), Bytes(5, 1)));
  test::writeFile(dir / "b.fil", amaFile(records(3, 10)));
  AmaFileReader reader(300);
  ASSERT_TRUE(reader.open(dir / "a.fil"));
  EXPECT_EQ(readAll(reader).size(), 2u);
  ASSERT_TRUE(reader.open(dir / "b.fil"));
  EXPECT_EQ(readAll(reader), records(3, 10)) << "nothing of the first file may carry over";
  EXPECT_EQ(reader.recordsEnd(), RecordsEnd::endOfFile);
}

// Something writes the file after the reader took `after` records of it.
struct ChangeCase {
  const char* name;
  Bytes file;
  int after;
  std::function<void(const std::filesystem::path&)> change;
  std::size_t records;  // what the reader still gives
  RecordsEnd end;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

void appendRecords(const std::filesystem::path& path, int count) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  for (const auto& r : records(count, 500)) out.write(reinterpret_cast<const char*>(r.data()), 62);
}

// Same size, other bytes: only the time of the last write tells.
void rewriteInPlace(const std::filesystem::path& path) {
  Bytes bytes = test::readFile(path);
  bytes[64 + 62 * 90 + 5] ^= 0xFF;
  auto written = std::filesystem::last_write_time(path);
  test::writeFile(path, bytes);
  std::filesystem::last_write_time(path, written + std::chrono::seconds(5));
}

std::vector<ChangeCase> changeCases() {
  auto cutTo = [](int kept) {
    return
        [kept](const std::filesystem::path& p) { std::filesystem::resize_file(p, 64 + 62 * kept); };
  };
  return {
      {"cut_short", amaFile(records(100)), 10, cutTo(40), 40, RecordsEnd::endOfFile},
      {"cut_inside_a_record", amaFile(records(100)), 10,
       [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 64 + 62 * 40 + 9); },
       40, RecordsEnd::shortTail},
      {"grew", amaFile(records(100)), 10, [](const auto& p) { appendRecords(p, 3); }, 103,
       RecordsEnd::endOfFile},
      {"rewritten_in_place", amaFile(records(100)), 10, rewriteInPlace, 100, RecordsEnd::endOfFile},
      {"grew_behind_its_end_mark", withEndMarkAt(50, 100), 10,
       [](const auto& p) { appendRecords(p, 1); }, 50, RecordsEnd::endMark},
      // A file that fits in the buffer, changed between its open and its first read.
      {"small_grew_before_its_first_read", amaFile(records(3)), 0,
       [](const auto& p) { appendRecords(p, 1); }, 4, RecordsEnd::endOfFile},
      {"small_cut_before_its_first_read", amaFile(records(3)), 0, cutTo(1), 1,
       RecordsEnd::endOfFile},
  };
}

class ama_file_reader_change : public ::testing::TestWithParam<ChangeCase> {};

// The records read are given all the same; the reader says the file changed.
TEST_P(ama_file_reader_change, is_noticed_when_reading_stops) {
  const ChangeCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir / "a.fil", c.file);
  AmaFileReader reader(300);
  ASSERT_TRUE(reader.open(dir / "a.fil"));
  std::size_t got = 0;
  for (; got < static_cast<std::size_t>(c.after); ++got) ASSERT_TRUE(reader.readRecord());
  c.change(dir / "a.fil");
  while (reader.readRecord()) ++got;
  EXPECT_EQ(got, c.records);
  EXPECT_EQ(reader.recordsEnd(), c.end);
  EXPECT_TRUE(reader.changed());
  EXPECT_EQ(reader.error(), RunError::sourceChanged);
}

INSTANTIATE_TEST_SUITE_P(table, ama_file_reader_change, ::testing::ValuesIn(changeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel
