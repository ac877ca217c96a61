// vostrel-cli in a folder that other users share: they may plant links and files under
// the names the program uses, leave what their killed runs left, or run at the same
// time. Each case is played by two users; without root to act as them, it is skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_folder.h"
#include "platform/file.h"
#include "support/prelude.h"
#include "support/process.h"

namespace vostrel {
namespace {

using test::kCli;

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
    ::chmod(dir.path().c_str(), 0755);  // whatever the umask, the users may enter
    // A folder that all may write, as /tmp: sticky, so that each removes only their own.
    std::filesystem::create_directory(dir / "shared");
    ::chmod(shared().c_str(), 01777);
    test::writeFile(shared() / "a.fil", amaFile(records(3)));
    ::chmod((shared() / "a.fil").c_str(), 0644);
    // What only root may see.
    std::filesystem::create_directory(dir / "private");
    ::chmod((dir / "private").c_str(), 0700);
    // The build may lie in a folder that only root may enter: the users run a copy.
    std::filesystem::copy_file(kCli, cli);
    ::chmod(cli.c_str(), 0755);
  }
  std::filesystem::path shared() const { return dir / "shared"; }
  test::ProcessResult merge(const std::vector<std::string>& files, unsigned uid = 0) {
    std::vector<std::string> args = {"merge"};
    args.insert(args.end(), files.begin(), files.end());
    return test::runProgram(cli, args, shared(), [uid] {
      if (uid != 0 && !test::becomeUser(uid)) ::_exit(126);
    });
  }
  test::TempDir dir;
  const std::filesystem::path cli = dir / "vostrel-cli";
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

// A group folder (2775) where a member plants the link: root does not follow it either.
TEST_F(shared_folder, link_planted_in_a_group_folder_is_not_followed) {
  const auto group = dir / "group";
  std::filesystem::create_directory(group);
  ::chown(group.c_str(), 0, test::kUser);
  ::chmod(group.c_str(), 02775);
  test::writeFile(dir / "private/victim", kOld);
  as(test::kUser,
     [&] { std::filesystem::create_symlink(dir / "private/victim", group / "800.fil"); });
  auto r = test::runProgram(cli, {"merge", (shared() / "a.fil").string()}, group);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("это символическая ссылка другого пользователя"), std::string::npos)
      << r.err;
  EXPECT_EQ(readFile(dir / "private/victim"), kOld);
  EXPECT_EQ(test::TempDir::namesIn(group), std::vector<std::string>{"800.fil"});
}

// A user's file that another user may write: that other user may hard-link it as
// 800.fil in the shared folder (a file of a group the user shares is refused before,
// for the group the new 800.fil could not keep). The user's merge of it with b.fil would
// replace its records with b.fil's, leaving its own in neither: it fails, keeps both.
TEST_F(shared_folder, hard_link_planted_by_another_user_fails_the_run) {
  const Bytes a = amaFile(records(5, 40));
  as(test::kUser, [&] {
    test::writeFile(shared() / "mine.fil", a);
    test::writeFile(shared() / "b.fil", amaFile(records(2, 90)));
  });
  ::chmod((shared() / "mine.fil").c_str(), 0666);
  as(test::kOtherUser,
     [&] { std::filesystem::create_hard_link(shared() / "mine.fil", shared() / "800.fil"); });
  ASSERT_TRUE(std::filesystem::exists(shared() / "800.fil"));
  auto r = merge({"b.fil", "mine.fil"}, test::kUser);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Не прочитан: mine.fil: 800.fil — тот же файл под другим именем"),
            std::string::npos)
      << r.err << r.out;
  EXPECT_TRUE(sameBytes(readFile(shared() / "mine.fil"), a));
  EXPECT_TRUE(sameBytes(readFile(shared() / "800.fil"), a));
}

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
  as(test::kUser,
     [&] { std::filesystem::create_symlink(shared() / "mine.fil", dir / "theirs/800.fil"); });
  auto mine = test::runProgram(cli, {"merge", (shared() / "a.fil").string()}, dir / "theirs",
                               [] { test::becomeUser(test::kUser); });
  EXPECT_EQ(mine.status, 0) << mine.err;
  EXPECT_TRUE(sameBytes(readFile(shared() / "mine.fil"), expectedOutput(records(3))));
}

struct PlantedLock {
  const char* name;
  std::function<void(const std::filesystem::path& lock, const std::filesystem::path& victim)> plant;
  const char* what;  // as the message names it
};

void PrintTo(const PlantedLock& c, std::ostream* os) { *os << c.name; }

class shared_folder_lock : public shared_folder,
                           public ::testing::WithParamInterface<PlantedLock> {};

// What another user plants under the lock's name is never followed, never blocks the
// run on open, and never becomes the lock: the run fails as not created. In a sticky
// folder only its owner may take it away, so the message names what it is and whose.
TEST_P(shared_folder_lock, planted_lock_is_refused) {
  test::writeFile(shared() / "800.fil", kOld);
  ::chmod((shared() / "800.fil").c_str(), 0666);
  const auto lock = shared() / ".vostrel-800.lock";
  const auto victim = dir / "private/victim";
  as(test::kUser, [&] { GetParam().plant(lock, victim); });
  auto before = test::TempDir::namesIn(shared());

  auto r = merge({"a.fil"}, test::kOtherUser);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "vostrel-cli: Не удалось создать файл 800.fil: вместо файла блокировки "
            ".vostrel-800.lock лежит " +
                std::string(GetParam().what) + " пользователя " + userName(test::kUser) +
                ". Попросите этого пользователя или владельца папки убрать "
                ".vostrel-800.lock; прежний 800.fil не тронут.\n");
  EXPECT_FALSE(std::filesystem::exists(victim)) << "the link was followed";
  EXPECT_EQ(readFile(shared() / "800.fil"), kOld);
  EXPECT_EQ(test::TempDir::namesIn(shared()), before) << "something was made or removed";
}

INSTANTIATE_TEST_SUITE_P(
    table, shared_folder_lock,
    ::testing::Values(
        PlantedLock{"symbolic_link",
                    [](const auto& lock, const auto& victim) {
                      std::filesystem::create_symlink(victim, lock);
                    },
                    "символическая ссылка"},
        PlantedLock{"pipe", [](const auto& lock, const auto&) { ::mkfifo(lock.c_str(), 0666); },
                    "именованный канал"},
        PlantedLock{"folder",
                    [](const auto& lock, const auto&) { std::filesystem::create_directory(lock); },
                    "папка"},
        PlantedLock{"hard_link",
                    [](const auto& lock, const auto&) {
                      test::writeFile(lock.parent_path() / "theirs", {});
                      ::chmod((lock.parent_path() / "theirs").c_str(), 0644);
                      std::filesystem::create_hard_link(lock.parent_path() / "theirs", lock);
                    },
                    "жёсткая ссылка на другой файл"}),
    [](const auto& info) { return std::string(info.param.name); });

// A co-user who holds a shared lock on a lock file of their own (flock -s) would stop
// every run for good: no run of ours takes a shared lock, so it is named as another
// program's, with whose file it is, not as a run to wait for.
TEST_F(shared_folder, lock_held_shared_by_another_program_is_named) {
  const auto lock = shared() / ".vostrel-800.lock";
  as(test::kUser, [&] {
    test::writeFile(lock, {});
    ::chmod(lock.c_str(), 0644);
  });
  int held = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  auto r = merge({"a.fil"}, test::kOtherUser);
  ::close(held);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "vostrel-cli: Не удалось создать файл 800.fil: файл блокировки "
            ".vostrel-800.lock пользователя " +
                userName(test::kUser) +
                " заперла другая программа, не эта. Попросите этого пользователя или "
                "владельца папки убрать .vostrel-800.lock; прежний 800.fil не тронут.\n");
  EXPECT_TRUE(std::filesystem::exists(lock));
}

// A source that keeps a run waiting, holding its lock and its temporary, until fed.
class slow_source {
 public:
  explicit slow_source(const std::filesystem::path& path) : path_(path) {
    ::mkfifo(path.c_str(), 0666);
    ::chmod(path.c_str(), 0666);
  }
  // Never blocks: a run that is gone leaves no reader, and the test fails instead.
  void feed(const Bytes& bytes) const {
    ::signal(SIGPIPE, SIG_IGN);
    int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
      ADD_FAILURE() << "no run reads the source";
      return;
    }
    if (::write(fd, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "feeding failed";
    ::close(fd);
  }

 private:
  std::filesystem::path path_;
};

// Root's run killed outright leaves its lock file behind: every other user's run must
// still go, as README promises for a killed run.
TEST_F(shared_folder, killed_run_of_root_blocks_no_other_user) {
  slow_source slow(shared() / "slow.fil");
  auto child = test::startProgram(cli, {"merge", "slow.fil"}, shared());
  test::readLines(child, 1);
  ::kill(child.pid, SIGKILL);
  test::waitFor(child);
  ::close(child.out);

  auto r = merge({"a.fil"}, test::kUser);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(sameBytes(readFile(shared() / "800.fil"), expectedOutput(records(3))));
}

// One user's live run is named as such to another, not as a permission problem.
TEST_F(shared_folder, live_run_of_another_user_is_named) {
  slow_source slow(shared() / "slow.fil");
  auto child = test::startProgram(cli, {"merge", "slow.fil"}, shared(),
                                  [] { test::becomeUser(test::kUser); });
  test::readLines(child, 1);

  auto r = merge({"a.fil"}, test::kOtherUser);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("его сейчас записывает другая копия программы"), std::string::npos) << r.err;
  slow.feed(amaFile(records(2)));
  EXPECT_EQ(test::waitFor(child), 0);
  ::close(child.out);
  EXPECT_TRUE(sameBytes(readFile(shared() / "800.fil"), expectedOutput(records(2))));
}

// A lock file left by an older run that kept it to its owner: named, when it cannot go.
TEST_F(shared_folder, unreadable_lock_of_another_user_is_named) {
  as(test::kUser, [&] {
    test::writeFile(shared() / ".vostrel-800.lock", {});
    ::chmod((shared() / ".vostrel-800.lock").c_str(), 0600);
  });
  auto r = merge({"a.fil"}, test::kOtherUser);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("файл блокировки .vostrel-800.lock оставлен пользователем " +
                       userName(test::kUser) + " и закрыт для чтения"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::exists(shared() / ".vostrel-800.lock"));
}

// Where the folder lets the user who runs now remove it, such a lock file goes, and the
// run takes a lock of its own.
TEST_F(shared_folder, unreadable_lock_of_another_user_goes_where_it_may) {
  const auto folder = dir / "open";
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0777);  // not sticky: each may remove what others left
  std::filesystem::copy_file(shared() / "a.fil", folder / "a.fil");
  ::chmod((folder / "a.fil").c_str(), 0644);
  as(test::kUser, [&] {
    test::writeFile(folder / ".vostrel-800.lock", {});
    ::chmod((folder / ".vostrel-800.lock").c_str(), 0600);
  });
  auto r = test::runProgram(cli, {"merge", "a.fil"}, folder, [] {
    if (!test::becomeUser(test::kOtherUser)) ::_exit(126);
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(sameBytes(readFile(folder / "800.fil"), expectedOutput(records(3))));
  EXPECT_FALSE(std::filesystem::exists(folder / ".vostrel-800.lock"));
}

// In a sticky folder only the file's owner, the folder's owner or root may replace
// 800.fil: another user's run learns so before it reads a file, and says whose it is.
TEST_F(shared_folder, others_800_fil_in_a_sticky_folder_is_refused_before_reading) {
  as(test::kOtherUser, [&] {
    test::writeFile(shared() / "800.fil", kOld);
    ::chmod((shared() / "800.fil").c_str(), 0666);
  });
  auto r = merge({"a.fil"}, test::kUser);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "") << "a file was read";
  EXPECT_EQ(r.err,
            "vostrel-cli: Не удалось заменить файл 800.fil: файл 800.fil принадлежит "
            "пользователю " +
                userName(test::kOtherUser) +
                ", а в этой папке заменить его может только владелец. Попросите "
                "владельца заменить или удалить 800.fil, или обработайте файлы в своей "
                "папке; прежний 800.fil не тронут.\n");
  EXPECT_EQ(readFile(shared() / "800.fil"), kOld);
  EXPECT_EQ(test::TempDir::namesIn(shared()), (std::vector<std::string>{"800.fil", "a.fil"}));
}

struct DropBox {
  const char* name;
  int mode;
  bool usersOwn;  // the folder is the user's own; else root's, and the user one of all
};

void PrintTo(const DropBox& c, std::ostream* os) { *os << c.name; }

// Root's 800.fil that others may only read, in a folder where all may write: renaming
// over it would succeed, so only the probe for write access keeps it.
TEST_F(shared_folder, others_800_fil_that_the_user_may_not_write_is_kept) {
  const auto open = dir / "open";
  std::filesystem::create_directory(open);
  ::chmod(open.c_str(), 0777);
  test::writeFile(open / "800.fil", kOld);
  ::chmod((open / "800.fil").c_str(), 0644);
  auto r = test::runProgram(cli, {"merge", (shared() / "a.fil").string()}, open,
                            [] { test::becomeUser(test::kUser); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "vostrel-cli: Не удалось создать файл 800.fil: писать в файл 800.fil вам нельзя. "
      "Скопируйте файлы в свою папку и обработайте их там; прежний 800.fil не тронут.\n");
  EXPECT_EQ(readFile(open / "800.fil"), kOld);
  EXPECT_EQ(test::TempDir::namesIn(open), std::vector<std::string>{"800.fil"});
}

// Another user's run killed outright left its temporary at the fixed name, which this
// user may not remove in a sticky folder: a fresh name serves, without a word.
TEST_F(shared_folder, temporary_that_another_user_left_is_left_alone) {
  as(test::kOtherUser, [&] { test::writeFile(shared() / ".vostrel-800.tmp", kOld); });
  auto r = merge({"a.fil"}, test::kUser);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(sameBytes(readFile(shared() / "800.fil"), expectedOutput(records(3))));
  EXPECT_EQ(readFile(shared() / ".vostrel-800.tmp"), kOld);
  EXPECT_EQ(test::TempDir::namesIn(shared()),
            (std::vector<std::string>{".vostrel-800.tmp", "800.fil", "a.fil"}));
}

class drop_box_folder : public shared_folder, public ::testing::WithParamInterface<DropBox> {};

// A folder that its user may write and search but not read: the commit opens what it
// needs before the move, and the move is made durable through the file system's sync.
TEST_P(drop_box_folder, merge_replaces_800_fil_and_says_so) {
  const auto box = dir / "box";
  std::filesystem::create_directory(box);
  test::writeFile(box / "800.fil", kOld);
  if (GetParam().usersOwn) ::chown(box.c_str(), test::kUser, test::kUser);
  ::chown((box / "800.fil").c_str(), test::kUser, test::kUser);
  ::chmod(box.c_str(), static_cast<mode_t>(GetParam().mode));
  auto r = test::runProgram(cli, {"merge", (shared() / "a.fil").string()}, box,
                            [] { test::becomeUser(test::kUser); });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(sameBytes(readFile(box / "800.fil"), expectedOutput(records(3))));
}

INSTANTIATE_TEST_SUITE_P(table, drop_box_folder,
                         ::testing::Values(DropBox{"own_0333", 0333, true},
                                           DropBox{"roots_sticky_1733", 01733, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel
