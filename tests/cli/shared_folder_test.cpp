// vostrel-cli in a folder that other users share: they may plant links and files under
// the names the program uses, leave what their killed runs left, or run at the same
// time. Each case is played by two users; without root to act as them, it is skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/files.h"
#include "support/process.h"

namespace vostrel {
namespace {

using test::amaFile;
using test::Bytes;
using test::expectedOutput;
using test::readFile;
using test::records;
using test::sameBytes;

const std::filesystem::path kCli = VOSTREL_CLI_PATH;
const Bytes kOld = {'o', 'l', 'd'};

// The other user's part, done in a child process as that user.
void as(unsigned uid, const std::function<void()>& step) {
  ASSERT_TRUE(test::asUser(uid, [&]() -> std::string {
    step();
    return {};
  }));
}

class shared_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::mayActAsOthers()) GTEST_SKIP() << "needs root to act as two users";
    // A folder that all may write, as /tmp: sticky, so that each removes only their own.
    std::filesystem::create_directory(dir / "shared");
    ::chmod(shared().c_str(), 01777);
    test::writeFile(shared() / "a.fil", amaFile(records(3)));
    ::chmod((shared() / "a.fil").c_str(), 0644);
    // What only root may see.
    std::filesystem::create_directory(dir / "private");
    ::chmod((dir / "private").c_str(), 0700);
  }
  std::filesystem::path shared() const { return dir / "shared"; }
  test::ProcessResult merge(const std::vector<std::string>& files, unsigned uid = 0) {
    std::vector<std::string> args = {"merge"};
    args.insert(args.end(), files.begin(), files.end());
    return test::runProgram(kCli, args, shared(), [uid] {
      if (uid != 0 && !test::becomeUser(uid)) ::_exit(126);
    });
  }
  test::TempDir dir;
};

struct PlantedLink {
  const char* name;
  bool victimExists;
  bool victimOfTheirOwn;  // the link leads to a file of the user who planted it
};

void PrintTo(const PlantedLink& c, std::ostream* os) { *os << c.name; }

class shared_folder_link : public shared_folder,
                           public ::testing::WithParamInterface<PlantedLink> {};

// The kernel's protected_symlinks would refuse root's open of such a link; the program
// reads links itself, so it must refuse them itself, before anything is read.
TEST_P(shared_folder_link, another_users_800_link_is_not_followed_by_root) {
  const auto& c = GetParam();
  auto victim = c.victimOfTheirOwn ? shared() / "theirs.dat" : dir / "private/victim";
  if (c.victimOfTheirOwn) {
    as(test::kUser, [&] { test::writeFile(victim, kOld); });
  } else if (c.victimExists) {
    test::writeFile(victim, kOld);
  }
  as(test::kUser, [&] { std::filesystem::create_symlink(victim, shared() / "800.fil"); });

  auto r = merge({"a.fil"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Не удалось создать файл 800.fil: это символическая ссылка другого "
                       "пользователя"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "") << "nothing is read";
  if (c.victimExists) {
    EXPECT_EQ(readFile(victim), kOld);
  } else {
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(victim)));
  }
  EXPECT_TRUE(std::filesystem::is_symlink(shared() / "800.fil"));
  EXPECT_EQ(test::TempDir::namesIn(shared()).size(), c.victimOfTheirOwn ? 3u : 2u)
      << "nothing is created";
}

INSTANTIATE_TEST_SUITE_P(table, shared_folder_link,
                         ::testing::Values(PlantedLink{"to_a_file_only_root_reads", true, false},
                                           PlantedLink{"dangling", false, false},
                                           PlantedLink{"to_their_own_file", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Root's own link, and the user's own, are followed as before.
TEST_F(shared_folder, own_800_link_is_followed) {
  test::writeFile(dir / "private/kept.fil", kOld);
  std::filesystem::create_symlink(dir / "private/kept.fil", shared() / "800.fil");
  auto r = merge({"a.fil"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(sameBytes(readFile(dir / "private/kept.fil"), expectedOutput(records(3))));

  as(test::kUser, [&] {
    test::writeFile(shared() / "mine.fil", kOld);
    std::filesystem::create_symlink("mine.fil", shared() / "my800");
  });
  std::filesystem::create_directory(dir / "theirs");
  ::chmod((dir / "theirs").c_str(), 0777);
  as(test::kUser, [&] { std::filesystem::create_symlink(shared() / "mine.fil", dir / "theirs/800.fil"); });
  auto mine = test::runProgram(kCli, {"merge", (shared() / "a.fil").string()}, dir / "theirs",
                               [] { test::becomeUser(test::kUser); });
  EXPECT_EQ(mine.status, 0) << mine.err;
  EXPECT_TRUE(sameBytes(readFile(shared() / "mine.fil"), expectedOutput(records(3))));
}

}  // namespace
}  // namespace vostrel
