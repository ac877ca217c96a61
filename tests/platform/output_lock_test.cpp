#include "platform/output_lock.h"

#include <gtest/gtest.h>

#include "support/files.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vostrel {
namespace {

// Lets the first holder go at the moment between another's open of the lock file and
// its lock: the file it opened is then removed, and locking it would be worth nothing.
class HolderLetsGo final : public IoFaults {
 public:
  explicit HolderLetsGo(OutputLock& holder) : holder_(&holder) {}
  std::error_code inject(IoOp op) override {
    if (op == IoOp::lock && holder_) std::exchange(holder_, nullptr)->release();
    return {};
  }

 private:
  OutputLock* holder_;
};

TEST(output_lock, second_holder_fails_at_once_and_takes_it_once_free) {
  test::TempDir dir;
  OutputLock first;
  std::error_code ec;
  ASSERT_TRUE(first.acquire(dir / ".lock", ec)) << ec.message();
  OutputLock second;
  EXPECT_FALSE(second.acquire(dir / ".lock", ec));
  EXPECT_EQ(ec, std::errc::operation_would_block);
  first.release();
  EXPECT_TRUE(second.acquire(dir / ".lock", ec)) << ec.message();
  second.release();
  EXPECT_TRUE(dir.names().empty()) << "the lock file goes with the lock";
}

TEST(output_lock, lock_on_a_file_removed_meanwhile_is_taken_again) {
  test::TempDir dir;
  OutputLock first;
  std::error_code ec;
  ASSERT_TRUE(first.acquire(dir / ".lock", ec));
  HolderLetsGo hook(first);
  OutputLock second;
  ASSERT_TRUE(second.acquire(dir / ".lock", ec, &hook)) << ec.message();
  ASSERT_FALSE(first.held());
  OutputLock third;
  EXPECT_FALSE(third.acquire(dir / ".lock", ec)) << "two holders at once";
  EXPECT_EQ(ec, std::errc::operation_would_block);
}

#ifndef _WIN32
TEST(output_lock, lock_file_is_readable_by_all_whatever_the_umask) {
  test::TempDir dir;
  mode_t mask = ::umask(077);
  OutputLock lock;
  std::error_code ec;
  ASSERT_TRUE(lock.acquire(dir / ".lock", ec));
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status(dir / ".lock").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}
#endif

}  // namespace
}  // namespace vostrel
