// How 800.fil is replaced: links followed, one run at a time, its metadata kept, a
// read-only file kept for root too, and no temporary left by a run that was killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "conversion/block_file_writer.h"
#include "conversion/conversion_run.h"
#include "platform/pending_files.h"
#include "platform/run_error.h"
#include "support/prelude.h"

#ifndef _WIN32
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <map>
#else
#include <windows.h>
#endif

#ifdef __linux__
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <thread>
#endif

namespace vostrel {
namespace {

using std::filesystem::perms;

class output_safety : public ::testing::Test {
 protected:
  void SetUp() override { test::writeFile(dir / "a.fil", amaFile(records(3))); }
  RunResult merge(const PathList& paths, const FileStarted& started = {}) {
    return ConversionRun({.output = dir / "800.fil"}).run(paths, started);
  }
  bool isRoot() const {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
  }
  test::TempDir dir;
};

#ifndef _WIN32
struct LinkedOutput {
  const char* name;
  std::vector<std::pair<const char*, const char*>> links;  // name, what it leads to
};

void PrintTo(const LinkedOutput& c, std::ostream* os) { *os << c.name; }

class output_linked : public output_safety, public ::testing::WithParamInterface<LinkedOutput> {};

// A link named as the output is followed to its end, not its first link: the file it
// leads to is judged and replaced, and every link stays a link.
TEST_P(output_linked, replaces_the_file_at_the_end_and_keeps_the_links) {
  std::filesystem::create_directory(dir / "real");
  test::writeFile(dir / "real/kept.fil", kOld);
  std::vector<std::string> names = {"a.fil", "real"};
  for (const auto& [name, target] : GetParam().links) {
    std::filesystem::create_symlink(target, dir / name);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  auto result = merge({dir / "a.fil"});
  ASSERT_EQ(result.blockCount, 1) << result.reason.message();
  for (const auto& [name, target] : GetParam().links) {
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << name;
  }
  EXPECT_TRUE(sameBytes(readFile(dir / "real/kept.fil"), expectedOutput(records(3))));
  EXPECT_EQ(dir.names(), names);
  EXPECT_EQ(test::TempDir::namesIn(dir / "real"), std::vector<std::string>{"kept.fil"});
}

INSTANTIATE_TEST_SUITE_P(table, output_linked,
                         ::testing::Values(LinkedOutput{"one_link", {{"800.fil", "real/kept.fil"}}},
                                           // 800.fil -> link2 -> real/kept.fil
                                           LinkedOutput{
                                               "chain_of_links",
                                               {{"link2", "real/kept.fil"}, {"800.fil", "link2"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// "ln -s a.fil 800.fil; merge a.fil b.fil" would replace a.fil with b.fil's records, and
// a.fil's own would be in neither file: the run fails before it writes.
TEST_F(output_safety, source_reached_through_the_output_link_fails_the_run) {
  test::writeFile(dir / "b.fil", amaFile(records(2, 100)));
  std::filesystem::create_symlink("a.fil", dir / "800.fil");
  std::vector<std::filesystem::path> started;
  auto result = merge({dir / "b.fil", dir / "a.fil"},
                      [&](const std::filesystem::path& path) { started.push_back(path); });
  EXPECT_EQ(result.status, RunStatus::outputNotCreated);
  EXPECT_EQ(result.reason, RunError::outputLinksToSource);
  ASSERT_EQ(result.notTaken.size(), 1u);
  EXPECT_EQ(result.notTaken[0].index, 1u);
  EXPECT_TRUE(started.empty()) << "nothing is read";
  EXPECT_TRUE(sameBytes(readFile(dir / "a.fil"), amaFile(records(3))));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "800.fil"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil", "b.fil"}));
}

// Under its own name the output is skipped, as the folder's own 800.fil is.
TEST_F(output_safety, output_link_named_as_a_source_is_skipped) {
  std::filesystem::create_symlink("a.fil", dir / "800.fil");
  auto result = merge({dir / "800.fil"});
  EXPECT_EQ(result.status, RunStatus::nothingRead);
  ASSERT_EQ(result.notTaken.size(), 1u);
  EXPECT_EQ(result.notTaken[0].kind, NotTakenKind::skipped);
  EXPECT_TRUE(sameBytes(readFile(dir / "a.fil"), amaFile(records(3))));
}

TEST_F(output_safety, link_loop_is_not_created) {
  std::filesystem::create_symlink("800.fil", dir / "800.fil");
  auto result = merge({dir / "a.fil"});
  EXPECT_EQ(result.status, RunStatus::outputNotCreated);
  EXPECT_EQ(result.reason, std::errc::too_many_symbolic_link_levels);
}

// The other name of a hard-linked 800.fil keeps what it had.
TEST_F(output_safety, hard_linked_output_is_replaced_not_written_through) {
  test::writeFile(dir / "800.fil", kOld);
  std::filesystem::create_hard_link(dir / "800.fil", dir / "copy.old");
  ASSERT_EQ(merge({dir / "a.fil"}).blockCount, 1);
  EXPECT_EQ(readFile(dir / "copy.old"), kOld);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(3))));
}

TEST_F(output_safety, temporary_file_is_private_while_it_is_written) {
  std::vector<perms> seen;
  merge({dir / "a.fil"}, [&](const std::filesystem::path&) {
    for (const auto& name : dir.names()) {
      if (name.ends_with(".tmp")) seen.push_back(std::filesystem::status(dir / name).permissions());
    }
  });
  EXPECT_EQ(seen, std::vector<perms>{perms::owner_read | perms::owner_write});
}

TEST_F(output_safety, new_output_takes_the_mode_of_the_old_or_the_umask) {
  mode_t mask = ::umask(027);
  merge({dir / "a.fil"});
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status(dir / "800.fil").permissions(),
            perms::owner_read | perms::owner_write | perms::group_read);

  std::filesystem::permissions(dir / "800.fil", perms::owner_read | perms::owner_write);
  merge({dir / "a.fil"});
  EXPECT_EQ(std::filesystem::status(dir / "800.fil").permissions(),
            perms::owner_read | perms::owner_write);
}

TEST_F(output_safety, root_keeps_the_owner_of_the_old_output) {
  if (!isRoot()) GTEST_SKIP() << "only root may give a file to another user";
  test::writeFile(dir / "800.fil", kOld);
  ASSERT_EQ(::chown((dir / "800.fil").c_str(), 65534, 65534), 0);
  ::chmod((dir / "800.fil").c_str(), 0600);
  ASSERT_EQ(merge({dir / "a.fil"}).blockCount, 1);
  struct stat st;
  ASSERT_EQ(::stat((dir / "800.fil").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// An access control list as the kernel keeps it: a version, then entries of a tag, the
// permission bits and a user or group number.
Bytes aclOf(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  Bytes bytes = {2, 0, 0, 0};
  auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return bytes;
}

Bytes attribute(const std::filesystem::path& path, const char* name) {
  Bytes value(256);
  ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
  return value;
}

// 0640, and the ACL entry user:tester:rw: the group must not gain write with the new
// file, and its attributes go with it, as with cp --preserve=all.
TEST_F(output_safety, new_output_keeps_the_acl_and_extended_attributes) {
  const auto output = dir / "800.fil";
  test::writeFile(output, kOld);
  ::chmod(output.c_str(), 0640);
  constexpr std::uint32_t kAny = 0xffffffff;
  const Bytes acl = aclOf(
      {{0x01, 6, kAny}, {0x02, 6, test::kUser}, {0x04, 4, kAny}, {0x10, 6, kAny}, {0x20, 0, kAny}});
  if (::setxattr(output.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "no ACLs on this file system";
  }
  const Bytes note = {'b', 'i', 'l', 'l'};
  ASSERT_EQ(::setxattr(output.c_str(), "user.note", note.data(), note.size(), 0), 0);
  ASSERT_EQ(merge({dir / "a.fil"}).blockCount, 1);
  EXPECT_TRUE(sameBytes(readFile(output), expectedOutput(records(3))));
  EXPECT_EQ(attribute(output, "system.posix_acl_access"), acl) << "group::r-- and the entry";
  EXPECT_EQ(attribute(output, "user.note"), note);
  struct stat st;
  ASSERT_EQ(::stat(output.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u) << "the group bits are the mask";
}

// In a sticky folder another user's 800.fil may be written but not renamed over: the run
// knows so before it reads anything, and fails as not replaced, naming whose file it is.
TEST_F(output_safety, another_users_output_in_a_sticky_folder_is_refused_before_reading) {
  if (!isRoot()) GTEST_SKIP() << "needs a file of another user: run as root";
  test::writeFile(dir / "800.fil", kOld);
  std::filesystem::permissions(
      dir / "800.fil", perms::all & ~perms::owner_exec & ~perms::group_exec & ~perms::others_exec);
  std::filesystem::permissions(dir.path(), perms::all | perms::sticky_bit);
  EXPECT_TRUE(test::asUnprivileged([&]() -> std::string {
    bool read = false;
    auto result = merge({dir / "a.fil"}, [&](const std::filesystem::path&) { read = true; });
    if (result.status != RunStatus::outputNotReplaced)
      return "status " + std::to_string(int(result.status));
    if (result.reason != RunError::outputOfOtherOwner) return result.reason.message();
    if (!result.obstacle || result.obstacle->user != 0) return "the owner is not named";
    return read ? "a source was read" : "";
  }));
  EXPECT_EQ(readFile(dir / "800.fil"), kOld);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil"}));
}

// The folder's or the file's owner may replace it there.
TEST_F(output_safety, owner_of_the_output_replaces_it_in_a_sticky_folder) {
  if (!isRoot()) GTEST_SKIP() << "needs a file of another user: run as root";
  test::writeFile(dir / "800.fil", kOld);
  ::chown((dir / "800.fil").c_str(), test::kUser, test::kUser);
  ::chmod(dir.path().c_str(), 01777);
  EXPECT_TRUE(test::asUser(test::kUser, [&]() -> std::string {
    auto result = merge({dir / "a.fil"});
    return result.blockCount ? "" : result.reason.message();
  }));
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(3))));
}

struct ModeCase {
  const char* name;
  unsigned owner;  // of the old 800.fil
  unsigned group;
  mode_t mode;
  unsigned runAs;  // 0 for root
  unsigned newOwner;
  unsigned newGroup;
  mode_t newMode;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class output_mode : public output_safety, public ::testing::WithParamInterface<ModeCase> {};

// The new 800.fil never carries more privilege than its new owner gives it: the set-ID
// bits go when the owner or the group changes, and another user's write bit for all
// goes with a new owner, who never chose it. What root replaces stays as it was.
TEST_P(output_mode, of_another_users_file) {
  if (!isRoot()) GTEST_SKIP() << "needs files of other users: run as root";
  const auto& c = GetParam();
  const auto output = dir / "800.fil";
  test::writeFile(output, kOld);
  ASSERT_EQ(::chown(output.c_str(), c.owner, c.group), 0);
  ASSERT_EQ(::chmod(output.c_str(), c.mode), 0);
  ::chmod(dir.path().c_str(), 0777);
  auto run = [&]() -> std::string {
    auto result = merge({dir / "a.fil"});
    return result.blockCount ? "" : result.reason.message();
  };
  EXPECT_TRUE(c.runAs ? test::asUser(c.runAs, run) : test::verdictOf(run()));
  struct stat st;
  ASSERT_EQ(::stat(output.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, c.newOwner);
  EXPECT_EQ(st.st_gid, c.newGroup);
  EXPECT_EQ(st.st_mode & 07777, c.newMode) << std::oct << (st.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(table, output_mode,
                         ::testing::Values(ModeCase{"setuid_world_writable_of_another_user",
                                                    test::kOtherUser, test::kOtherUser, 06777,
                                                    test::kUser, test::kUser, test::kUser, 0775},
                                           ModeCase{"own_setgid_in_a_group_not_kept", test::kUser,
                                                    test::kOtherUser, 02777, test::kUser,
                                                    test::kUser, test::kUser, 0777},
                                           ModeCase{"root_keeps_owner_group_and_bits",
                                                    test::kOtherUser, test::kOtherUser, 06777, 0,
                                                    test::kOtherUser, test::kOtherUser, 06777}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GroupCase {
  const char* name;
  unsigned owner;                  // of the old 800.fil, in the group kBilling with mode 0660
  std::vector<unsigned> runnerIn;  // the groups of the user who runs, kUser
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class output_group : public output_safety, public ::testing::WithParamInterface<GroupCase> {};

// A folder without the set-group-ID bit gives a new file the group of whoever makes it:
// the billing file's group is given back on its own, by any member of it.
TEST_P(output_group, is_kept_in_a_folder_without_setgid) {
  if (!isRoot()) GTEST_SKIP() << "needs files of other users: run as root";
  const auto output = dir / "800.fil";
  test::writeFile(output, kOld);
  ASSERT_EQ(::chown(output.c_str(), GetParam().owner, test::kBilling), 0);
  ASSERT_EQ(::chmod(output.c_str(), 0660), 0);
  ::chmod(dir.path().c_str(), 0777);
  EXPECT_TRUE(test::asUser(
      test::kUser,
      [&]() -> std::string {
        auto result = merge({dir / "a.fil"});
        return result.blockCount ? "" : result.reason.message();
      },
      GetParam().runnerIn));
  struct stat st;
  ASSERT_EQ(::stat(output.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, test::kUser);
  EXPECT_EQ(st.st_gid, test::kBilling);
  EXPECT_EQ(st.st_mode & 07777, 0660u) << std::oct << (st.st_mode & 07777);
  EXPECT_TRUE(sameBytes(readFile(output), expectedOutput(records(3))));
}

INSTANTIATE_TEST_SUITE_P(
    table, output_group,
    ::testing::Values(GroupCase{"by_another_member", test::kOtherUser, {test::kBilling}},
                      GroupCase{"by_its_owner", test::kUser, {test::kBilling}}),
    [](const auto& info) { return std::string(info.param.name); });

// The owner who left the group may write the file but not give the new one that group:
// its members would lose what they had and the user's own group gain it. Refused before
// anything is read.
TEST_F(output_safety, group_that_cannot_be_kept_fails_before_reading) {
  if (!isRoot()) GTEST_SKIP() << "needs files of other users: run as root";
  const auto output = dir / "800.fil";
  test::writeFile(output, kOld);
  ASSERT_EQ(::chown(output.c_str(), test::kUser, test::kBilling), 0);
  ASSERT_EQ(::chmod(output.c_str(), 0660), 0);
  ::chmod(dir.path().c_str(), 0777);
  EXPECT_TRUE(test::asUser(test::kUser, [&]() -> std::string {
    bool read = false;
    auto result = merge({dir / "a.fil"}, [&](const std::filesystem::path&) { read = true; });
    if (result.status != RunStatus::outputNotCreated)
      return "status " + std::to_string(int(result.status));
    if (result.reason != RunError::outputGroupNotKept) return result.reason.message();
    if (!result.obstacle || result.obstacle->group != test::kBilling) return "no group named";
    return read ? "a source was read" : "";
  }));
  EXPECT_EQ(readFile(output), kOld);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil"}));
}

// An ACL with the entries for the owner, the group, the mask and the others, and a named
// user's in between.
Bytes aclNaming(std::uint32_t user, std::uint32_t perm) {
  constexpr std::uint32_t kAny = 0xffffffff;
  return aclOf(
      {{0x01, 7, kAny}, {0x02, perm, user}, {0x04, 5, kAny}, {0x10, 7, kAny}, {0x20, 5, kAny}});
}

// The folder's default ACL names a user who may not read the old 800.fil: the new one,
// made in that folder, must not let that user in either, whoever replaces it.
TEST_F(output_safety, folder_default_acl_does_not_open_the_new_output) {
  if (!isRoot()) GTEST_SKIP() << "needs files of other users: run as root";
  const auto output = dir / "800.fil";
  const Bytes inherited = aclNaming(test::kOtherUser, 7);
  if (::setxattr(dir.path().c_str(), "system.posix_acl_default", inherited.data(), inherited.size(),
                 0) != 0) {
    GTEST_SKIP() << "no ACLs on this file system";
  }
  ::chmod(dir.path().c_str(), 0777);
  test::writeFile(output, kOld);
  ::removexattr(output.c_str(), "system.posix_acl_access");  // what creation gave it
  ::chmod(output.c_str(), 0640);
  auto unreadableByThem = [&] {
    return test::asUser(test::kOtherUser, [&]() -> std::string {
      return std::fopen(output.c_str(), "rb") ? "the named user reads 800.fil" : "";
    });
  };
  ASSERT_TRUE(unreadableByThem());
  for (unsigned runner : {0u, test::kUser}) {
    SCOPED_TRACE(runner ? "by the file's owner" : "by root");
    ::chown(output.c_str(), test::kUser, test::kUser);
    auto run = [&]() -> std::string {
      auto result = merge({dir / "a.fil"});
      return result.blockCount ? "" : result.reason.message();
    };
    ASSERT_TRUE(runner ? test::asUser(runner, run) : test::verdictOf(run()));
    EXPECT_TRUE(attribute(output, "system.posix_acl_access").empty()) << "an ACL was inherited";
    struct stat st;
    ASSERT_EQ(::stat(output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << std::oct << (st.st_mode & 07777);
    EXPECT_TRUE(unreadableByThem());
  }
}

// An old 800.fil with an ACL of its own gets exactly that one, not the folder's.
TEST_F(output_safety, own_acl_wins_over_the_folder_default) {
  const Bytes inherited = aclNaming(test::kOtherUser, 7);
  if (::setxattr(dir.path().c_str(), "system.posix_acl_default", inherited.data(), inherited.size(),
                 0) != 0) {
    GTEST_SKIP() << "no ACLs on this file system";
  }
  const auto output = dir / "800.fil";
  test::writeFile(output, kOld);
  const Bytes own = aclNaming(test::kUser, 4);
  ASSERT_EQ(::setxattr(output.c_str(), "system.posix_acl_access", own.data(), own.size(), 0), 0);
  ASSERT_EQ(merge({dir / "a.fil"}).blockCount, 1);
  EXPECT_EQ(attribute(output, "system.posix_acl_access"), own);
}

// What a watcher of the billing folder sees: the old 800.fil is never opened, so no
// finished write is announced for it; the only event on that name is the move.
TEST_F(output_safety, only_the_move_is_seen_on_the_output) {
  test::writeFile(dir / "800.fil", kOld);
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_ALL_EVENTS), 0);
  ASSERT_EQ(merge({dir / "a.fil"}).blockCount, 1);
  std::vector<std::uint32_t> seen;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len && std::string(event->name) == "800.fil") seen.push_back(event->mask);
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(seen, std::vector<std::uint32_t>{IN_MOVED_TO}) << "IN_CLOSE_WRITE is 0x8, IN_OPEN 0x20";
}
#endif

#ifdef _WIN32
struct AttributeCase {
  const char* name;
  DWORD attributes;
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }

class output_attributes : public output_safety,
                          public ::testing::WithParamInterface<AttributeCase> {};

// Wine's ReplaceFileW drops the replaced file's hidden and system attributes, which
// Windows' keeps: the new 800.fil has them either way.
TEST_P(output_attributes, are_kept_by_the_new_output) {
  const auto output = dir / "800.fil";
  test::writeFile(output, kOld);
  ASSERT_TRUE(::SetFileAttributesW(output.c_str(), GetParam().attributes));
  if ((::GetFileAttributesW(output.c_str()) & GetParam().attributes) != GetParam().attributes)
    GTEST_SKIP() << "the file system keeps no such attribute";
  ASSERT_EQ(merge({dir / "a.fil"}).blockCount, 1);
  EXPECT_TRUE(sameBytes(readFile(output), expectedOutput(records(3))));
  const DWORD now = ::GetFileAttributesW(output.c_str());
  EXPECT_EQ(now & GetParam().attributes, GetParam().attributes) << std::hex << now;
}

INSTANTIATE_TEST_SUITE_P(table, output_attributes,
                         ::testing::Values(AttributeCase{"hidden", FILE_ATTRIBUTE_HIDDEN},
                                           AttributeCase{"system", FILE_ATTRIBUTE_SYSTEM},
                                           AttributeCase{
                                               "hidden_and_system",
                                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program holds 800.fil open without letting it be removed: the replacement is
// refused, and no file of the run's, nor of the system's on its behalf, stays beside it.
TEST_F(output_safety, refused_replace_leaves_nothing_beside_the_output) {
  const auto output = dir / "800.fil";
  test::writeFile(output, kOld);
  HANDLE held = ::CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto result = merge({dir / "a.fil"});
  ::CloseHandle(held);
  EXPECT_EQ(result.status, RunStatus::outputNotReplaced);
  EXPECT_EQ(readFile(output), kOld);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil"}));
}

// A file of the user's own of that kind of name, older than the run, stays.
TEST_F(output_safety, refused_replace_leaves_older_files_alone) {
  const auto output = dir / "800.fil";
  test::writeFile(output, kOld);
  test::writeFile(dir / "rf1a2b.tmp", {});
  FILETIME old = {0, 0x01D00000};  // 2015
  HANDLE theirs = ::CreateFileW((dir / "rf1a2b.tmp").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(theirs, INVALID_HANDLE_VALUE);
  ::SetFileTime(theirs, &old, &old, &old);
  ::CloseHandle(theirs);
  HANDLE held = ::CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(merge({dir / "a.fil"}).status, RunStatus::outputNotReplaced);
  ::CloseHandle(held);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil", "rf1a2b.tmp"}));
}
#endif

// No write permission bit is "keep this" for everybody, root included; on Windows it is
// the read-only attribute.
TEST_F(output_safety, read_only_output_is_kept_even_for_root) {
  test::writeFile(dir / "800.fil", kOld);
  std::filesystem::permissions(dir / "800.fil",
                               perms::owner_read | perms::group_read | perms::others_read);
  auto result = merge({dir / "a.fil"});
  EXPECT_EQ(result.status, RunStatus::outputNotCreated);
  EXPECT_EQ(result.reason, RunError::outputReadOnly);
  std::filesystem::permissions(dir / "800.fil", perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(readFile(dir / "800.fil"), kOld);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil"}));
}

const Bytes kTheirs = {'t', 'h', 'e', 'i', 'r', 's'};

struct SwapCase {
  const char* name;
  bool oldOutput;  // an 800.fil stands when the run starts
  std::function<void(const std::filesystem::path& output)> swap;
  Bytes kept;  // what 800.fil holds after the run
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class output_swapped : public output_safety, public ::testing::WithParamInterface<SwapCase> {};

void putTheirs(const std::filesystem::path& output, perms mode) {
  std::filesystem::remove(output);
  test::writeFile(output, kTheirs);
  std::filesystem::permissions(output, mode);
}

// The start's judgement of 800.fil holds only for the file judged: what stands there just
// before the move is looked at again, under the lock, and kept when it changed.
TEST_P(output_swapped, during_the_run_is_kept) {
  if (GetParam().oldOutput) test::writeFile(dir / "800.fil", kOld);
  auto result = merge({dir / "a.fil"},
                      [&](const std::filesystem::path&) { GetParam().swap(dir / "800.fil"); });
  EXPECT_EQ(result.status, RunStatus::outputNotReplaced);
  EXPECT_EQ(result.reason, RunError::outputChanged);
  EXPECT_FALSE(result.blockCount);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil"})) << "a temporary was left";
  EXPECT_EQ(readFile(dir / "800.fil"), GetParam().kept) << "replaced";
}

INSTANTIATE_TEST_SUITE_P(
    table, output_swapped,
    ::testing::Values(SwapCase{"read_only_file_put_in_place", true,
                               [](const auto& output) {
                                 putTheirs(output, perms::owner_read | perms::group_read |
                                                       perms::others_read);
                               },
                               kTheirs},
                      SwapCase{"made_read_only", true,
                               [](const auto& output) {
                                 std::filesystem::permissions(
                                     output, perms::owner_read | perms::group_read);
                               },
                               kOld},
                      SwapCase{"other_file_put_in_place", true,
                               [](const auto& output) {
                                 putTheirs(output, perms::owner_read | perms::owner_write);
                               },
                               kTheirs},
                      SwapCase{"file_appeared", false,
                               [](const auto& output) {
                                 putTheirs(output, perms::owner_read | perms::owner_write);
                               },
                               kTheirs}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(output_safety, second_writer_of_one_output_fails_at_once) {
  BlockFileWriter first;
  ASSERT_TRUE(first.create(dir / "800.fil"));
  BlockFileWriter second;
  EXPECT_FALSE(second.create(dir / "800.fil"));
  EXPECT_EQ(second.error(), RunError::outputLocked);
  auto result = merge({dir / "a.fil"});
  EXPECT_EQ(result.status, RunStatus::outputNotCreated);
  EXPECT_EQ(result.reason, RunError::outputLocked);

  ASSERT_TRUE(first.commit());
  EXPECT_TRUE(second.create(dir / "800.fil")) << second.error().message();
  second.discard();
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil"})) << "the lock is gone";
}

// At the move onto 800.fil, asks whether another writer of it could start now.
class SecondWriterAtReplace final : public IoFaults {
 public:
  explicit SecondWriterAtReplace(std::filesystem::path output) : output_(std::move(output)) {}
  std::error_code inject(IoOp op) override {
    if (op != IoOp::replace) return {};
    BlockFileWriter second;
    created = second.create(output_);
    error = second.error();
    second.discard();
    return {};
  }
  bool created = false;
  std::error_code error;

 private:
  std::filesystem::path output_;
};

// The lock is let go only once the new 800.fil is in place: a second run that started
// at the move would write its temporary beside one that is becoming the output.
TEST_F(output_safety, output_stays_locked_until_it_is_in_place) {
  SecondWriterAtReplace faults(dir / "800.fil");
  auto result = ConversionRun({.output = dir / "800.fil", .faults = &faults}).run({dir / "a.fil"});
  EXPECT_EQ(result.blockCount, 1) << result.reason.message();
  EXPECT_FALSE(faults.created) << "a second writer started at the move";
  EXPECT_EQ(faults.error, RunError::outputLocked);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"800.fil", "a.fil"}));
}

#ifdef __linux__
// From the call on, this thread's fsync and syncfs fail with EIO, as on a disk that went
// away; the filter ends with the thread, and threads started before keep their calls.
void refuseSyncsOnThisThread() {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_syncfs, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
  };
  sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
  ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter), 0);
}

class RefuseSyncsFromTheFolderOn final : public IoFaults {
 public:
  std::error_code inject(IoOp op) override {
    if (op == IoOp::syncFolder) refuseSyncsOnThisThread();
    return {};
  }
};

// The folder's sync after the move is made, not only asked of the fault seam before it:
// the system refuses the call itself, and the run says that 800.fil may not last.
TEST_F(output_safety, folder_sync_refused_by_the_system_is_told) {
  test::writeFile(dir / "800.fil", kOld);
  RefuseSyncsFromTheFolderOn faults;
  RunResult result;
  std::thread([&] {
    result = ConversionRun({.output = dir / "800.fil", .faults = &faults}).run({dir / "a.fil"});
  }).join();
  EXPECT_EQ(result.status, RunStatus::outputNotDurable);
  EXPECT_EQ(result.reason, std::errc::io_error);
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(3))));
}
#endif

// What a run killed outright left at the fixed name goes with the next run; nothing else
// in the folder is looked at, so other names stay, fresh names of ours too.
TEST_F(output_safety, temporary_left_at_the_fixed_name_is_replaced) {
  const std::vector<std::string> others = {".vostrel-800-deadbeef.tmp", ".vostrel-801.tmp",
                                           "vostrel-800.tmp"};
  for (const auto& name : others) test::writeFile(dir / name, kOld);
  test::writeFile(dir / temporaryNameFor("800.fil"), kOld);
  test::writeFile(dir / lockNameFor("800.fil"), {});
  ASSERT_EQ(merge({dir / "a.fil"}).blockCount, 1);
  auto expected = others;
  expected.push_back("800.fil");
  expected.push_back("a.fil");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.names(), expected);
}

// What an interruption handler does: the files go while the run still holds them open,
// which on Windows needs them shared for deletion.
TEST_F(output_safety, interruption_removes_the_open_temporary_and_the_lock) {
  BlockFileWriter out;
  ASSERT_TRUE(out.create(dir / "800.fil"));
  ASSERT_TRUE(out.writeHeader(BlockHeader()));
  EXPECT_EQ(dir.names().size(), 3u) << "a.fil, the temporary and the lock";
  removePendingFiles();
  out.discard();
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.fil"});
}

}  // namespace
}  // namespace vostrel
