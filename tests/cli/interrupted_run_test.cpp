// A merge killed at any point leaves the earlier 800.fil as it was, or the new one
// whole, and nothing that the open dialog would offer as an AMA file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "support/files.h"
#include "support/process.h"

namespace vostrel {
namespace {

using test::Bytes;

const std::filesystem::path kCli = VOSTREL_CLI_PATH;

// Reads the child's output until `lines` lines have come, or it ends.
void awaitLines(int fd, int lines) {
  char c;
  while (lines > 0 && ::read(fd, &c, 1) == 1) {
    if (c == '\n') --lines;
  }
}

bool looksLikeAmaFile(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.ends_with(".fil");
}

TEST(interrupted_run, earlier_output_survives_a_kill_at_any_point) {
  test::TempDir dir;
  std::vector<std::string> args = {"merge"};
  std::vector<Bytes> all;
  for (int k = 0; k < 4; ++k) {
    auto list = test::records(100'000, k * 100'000);
    all = test::concat(std::move(all), list);
    std::string name = "f" + std::to_string(k) + ".fil";
    test::writeFile(dir / name, test::amaFile(list));
    args.push_back(name);
  }
  const Bytes old = {'o', 'l', 'd'};
  const Bytes complete = test::expectedOutput(all);

  for (int lines = 0; lines <= 4; ++lines) {
    SCOPED_TRACE("killed after " + std::to_string(lines) + " paths");
    test::writeFile(dir / "800.fil", old);
    auto child = test::startProgram(kCli, args, dir.path());
    ASSERT_GT(child.pid, 0);
    awaitLines(child.out, lines);
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);

    Bytes now = test::readFile(dir / "800.fil");
    EXPECT_TRUE(now == old || now == complete) << "800.fil is " << now.size() << " bytes";
    for (const auto& name : dir.names()) {
      bool ours = name == "800.fil" || (name.size() == 6 && name[0] == 'f');
      EXPECT_TRUE(ours || !looksLikeAmaFile(name)) << name;
    }
  }
  // The kills landed while 800.fil was being written, not only before or after.
  auto names = dir.names();
  EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                          [](const std::string& n) { return n.starts_with(".vostrel-800-"); }));
  // What killed runs leave behind does not hinder the next one.
  auto r = test::runProgram(kCli, args, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(test::sameBytes(test::readFile(dir / "800.fil"), complete));
}

}  // namespace
}  // namespace vostrel
