/*
 * Runs ArgumentWalk over short command lines and compares what it hands out, in order, with a
 * table. One loop offers the current argument to a long option, then to a short one, and takes it
 * as a plain name if neither claims it. Each find becomes a tagged string, so a single list
 * comparison checks kind, value and order together. Rows that must fail check the failure alone.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace vostrel::cli {
namespace {

constexpr ValueOption kLong{"--list", "После --list нужен список"};
constexpr ValueOption kShort{"-C", "После -C нужна папка"};

struct WalkCase {
  const char* name;
  std::vector<const char*> args;
  std::vector<const char*> taken;  // "list:VALUE", "folder:VALUE" or "name:ARG", in order
  bool failed;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class argument_walk : public ::testing::TestWithParam<WalkCase> {};

std::vector<std::string> walked(const std::vector<const char*>& texts, bool& failed) {
  std::vector<Argument> args(texts.begin(), texts.end());
  std::vector<std::string> taken;
  Argument value;
  ArgumentWalk walk(args);
  for (; walk.more(); walk.next()) {
    // For --list a b the first pass must use up both --list and a, so that next() leaves b for the
    // second.
    if (walk.takes(kLong, value)) {
      taken.push_back("list:" + value.string());
    } else if (walk.takes(kShort, value)) {
      taken.push_back("folder:" + value.string());
    } else {
      taken.push_back("name:" + walk.current().string());
    }
  }
  failed = walk.failed();
  return taken;
}

TEST_P(argument_walk, takes_each_value_once_in_order) {
  bool failed = false;
  auto taken = walked(GetParam().args, failed);
  if (failed != GetParam().failed) ADD_FAILURE() << "failed: " << failed;
  // The taken list of a failing row is not compared: with a --list the walk meets a first, though
  // the row lists nothing.
  if (GetParam().failed) return;
  EXPECT_EQ(taken, std::vector<std::string>(GetParam().taken.begin(), GetParam().taken.end()));
}

INSTANTIATE_TEST_SUITE_P(
    table, argument_walk,
    ::testing::Values(
        WalkCase{"value_after", {"--list", "a", "b"}, {"list:a", "name:b"}, false},
        WalkCase{"value_after_equals", {"--list=a", "b"}, {"list:a", "name:b"}, false},
        WalkCase{"value_that_looks_like_an_option", {"--list", "--list"}, {"list:--list"}, false},
        WalkCase{"short_value_glued", {"-Ca", "-C", "b"}, {"folder:a", "folder:b"}, false},
        WalkCase{"long_name_is_no_prefix", {"--lists", "a"}, {"name:--lists", "name:a"}, false},
        WalkCase{"equals_with_nothing", {"--list="}, {"name:--list="}, false},
        WalkCase{"value_missing_at_the_end", {"a", "--list"}, {}, true},
        WalkCase{"short_value_missing", {"-C"}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel::cli
