// Reading a file back from the disk: its pages in the cache are dropped as it is opened.
#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

#include "platform/file.h"
#include "support/files.h"

namespace vostrel {
namespace {

#ifndef _WIN32
// How many of the file's pages the cache holds.
std::size_t pagesCached(const std::filesystem::path& path, std::size_t size) {
  int fd = ::open(path.c_str(), O_RDONLY);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  ::mincore(map, size, resident.data());
  ::munmap(map, size);
  return static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(),
                                                [](unsigned char r) { return r & 1; }));
}
#endif

// A file written and synced, then opened uncached: none of its pages is left in the cache,
// so what is read next comes from the disk. (A file system kept in memory keeps them.)
TEST(uncached_file, drops_the_cached_pages_of_a_synced_file) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows reads such a file unbuffered instead";
#else
  test::TempDir dir;
  const auto path = dir / "800.fil";
  const std::size_t size = 64 * 4096;
  std::error_code ec;
  File out = File::createNew(path, ec);
  ASSERT_TRUE(out.isOpen()) << ec.message();
  ASSERT_TRUE(out.writeAll(test::Bytes(size, 0xC6), ec));
  ASSERT_TRUE(out.sync(ec));
  ASSERT_TRUE(out.close(ec));
  struct statfs fs {};
  constexpr long kTmpfs = 0x01021994;
  if (::statfs(dir.path().c_str(), &fs) == 0 && fs.f_type == kTmpfs) {
    GTEST_SKIP() << "tmpfs keeps its files in memory only: there is no disk to read from";
  }
  ASSERT_GT(pagesCached(path, size), 0u) << "written pages not cached: nothing is tested";
  File in = File::openUncached(path, ec);
  ASSERT_TRUE(in.isOpen()) << ec.message();
  EXPECT_EQ(pagesCached(path, size), 0u);
#endif
}

}  // namespace
}  // namespace vostrel
