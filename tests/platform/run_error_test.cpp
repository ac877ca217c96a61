#include "platform/run_error.h"

#include <gtest/gtest.h>

namespace vostrel {
namespace {

// Where a system names one of our reasons by a number of its own (std::filesystem gives
// those numbers too), the file layer turns it into that reason: the texts know no
// system's numbers.
TEST(run_error, system_numbers_for_our_reasons_become_them) {
#ifdef _WIN32
  EXPECT_EQ(ourReason({32, std::system_category()}), RunError::heldByAnotherProgram);  // sharing
  EXPECT_EQ(ourReason({33, std::system_category()}), RunError::heldByAnotherProgram);  // lock
  EXPECT_EQ(ourReason({123, std::system_category()}), RunError::invalidName);
  const std::error_code diskFull(112, std::system_category());
  EXPECT_EQ(ourReason(diskFull), diskFull);
#endif
  const std::error_code full = std::make_error_code(std::errc::no_space_on_device);
  EXPECT_EQ(ourReason(full), full);
  EXPECT_EQ(ourReason(RunError::sourceChanged), RunError::sourceChanged);
}

}  // namespace
}  // namespace vostrel
