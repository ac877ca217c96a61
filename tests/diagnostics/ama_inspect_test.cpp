#include "diagnostics/ama_inspect.h"

#include <gtest/gtest.h>

#include "conversion/run_error.h"
#include "support/files.h"

namespace vostrel {
namespace {

using test::amaFile;
using test::records;

// The file is cut short while its first buffer of records is looked at: the count stands
// for what was read, and the file is named as changed.
TEST(ama_inspect, a_file_cut_short_while_read_is_named_as_changed) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(20'000)));
  auto cut = [&](std::int64_t offset, RecordView) {
    if (offset == 64) std::filesystem::resize_file(dir / "a.fil", 64 + 62 * 100);
  };
  AmaSummary summary = inspectAmaFile(dir / "a.fil", cut);
  EXPECT_TRUE(summary.opened);
  EXPECT_TRUE(summary.changed);
  EXPECT_EQ(summary.error, RunError::sourceChanged);
  EXPECT_EQ(summary.records, ((1 << 20) - 64) / 62);

  AmaSummary again = inspectAmaFile(dir / "a.fil");
  EXPECT_FALSE(again.changed);
  EXPECT_FALSE(again.error);
  EXPECT_EQ(again.records, 100);
}

}  // namespace
}  // namespace vostrel
