// The files that are the run's own, named among its sources: 800.fil under another name
// (a hard link, a link to it) and the run's lock. None may lose a source's records or
// put an empty 800.fil in place of a good one. Played as root and as an ordinary user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "cli_folder.h"
#include "support/prelude.h"
#include "support/process.h"

namespace vostrel {
namespace {

const Bytes kA = amaFile(records(20));
const Bytes kB = amaFile(records(20, 100));
const Bytes kEarlier = expectedOutput(records(40, 500));
const std::string kNamedOtherwise = "800.fil — тот же файл под другим именем";

struct OwnFileCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> plant;  // in the folder, before the run
  std::vector<std::string> files;
  int status;
  std::string out;
  std::string err;
  Bytes output;  // 800.fil after the run
};

void PrintTo(const OwnFileCase& c, std::ostream* os) { *os << c.name; }

void hardLink(const std::filesystem::path& dir) {
  std::filesystem::remove(dir / "800.fil");
  std::filesystem::create_hard_link(dir / "a.fil", dir / "800.fil");
}

// Who runs the program: root, and an ordinary user (the tests' own, or one root acts as).
class own_files : public ::testing::TestWithParam<std::tuple<OwnFileCase, unsigned>> {
 protected:
  const OwnFileCase& row() const { return std::get<0>(GetParam()); }
  unsigned runner() const { return std::get<1>(GetParam()); }
  void SetUp() override {
    if (runner() == 0 && ::geteuid() != 0) GTEST_SKIP() << "needs root";
    if (runner() != 0 && ::geteuid() == 0 && !test::mayActAsOthers()) GTEST_SKIP();
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(work());
    test::writeFile(work() / "a.fil", kA);
    test::writeFile(work() / "b.fil", kB);
    test::writeFile(work() / "800.fil", kEarlier);
    // The build may lie where the user may not go: the user runs a copy.
    std::filesystem::copy_file(test::kCli, cli);
    ::chmod(cli.c_str(), 0755);
    if (row().plant) row().plant(work());
    if (asOther()) {
      for (const auto& entry : std::filesystem::directory_iterator(work())) {
        ::lchown(entry.path().c_str(), test::kUser, test::kUser);
      }
      ::chown(work().c_str(), test::kUser, test::kUser);
    }
  }
  bool asOther() const { return runner() != 0 && ::geteuid() == 0; }
  std::filesystem::path work() const { return dir / "work"; }
  test::ProcessResult merge() {
    std::vector<std::string> args{"merge"};
    args.insert(args.end(), row().files.begin(), row().files.end());
    const bool other = asOther();
    return test::runProgram(cli, args, work(), [other] {
      if (other && !test::becomeUser(test::kUser)) ::_exit(126);
    });
  }
  test::TempDir dir;
  const std::filesystem::path cli = dir / "vostrel-cli";
};

TEST_P(own_files, no_source_is_lost_to_the_runs_own_files) {
  auto r = merge();
  EXPECT_EQ(r.status, row().status) << r.err;
  EXPECT_EQ(r.out, row().out);
  EXPECT_EQ(r.err, row().err);
  EXPECT_TRUE(sameBytes(readFile(work() / "800.fil"), row().output));
  EXPECT_TRUE(sameBytes(readFile(work() / "a.fil"), kA)) << "a.fil's records are lost";
  EXPECT_FALSE(std::filesystem::exists(work() / ".vostrel-800.lock"));
}

const std::string kNothingRead =
    "vostrel-cli: Не прочитан ни один файл: 800.fil не записан. Проверьте имена файлов; "
    "прежний 800.fil, если он был, не тронут.\n";

INSTANTIATE_TEST_SUITE_P(
    table, own_files,
    ::testing::Combine(
        ::testing::Values(
            // a.fil and 800.fil are one file: replacing 800.fil with b.fil's records would
            // leave a.fil's in neither.
            OwnFileCase{"hard_link_named_as_a_source", hardLink, {"b.fil", "a.fil"}, 1, "",
                        "vostrel-cli: Не прочитан: a.fil: " + kNamedOtherwise +
                            "\nvostrel-cli: Не удалось создать файл 800.fil: " + kNamedOtherwise +
                            ". Прежний 800.fil не тронут.\n",
                        kA},
            // Under its own name it is the output, as ever; a.fil keeps the old contents.
            OwnFileCase{"hard_link_under_its_own_name_is_skipped", hardLink, {"b.fil", "800.fil"},
                        0, "b.fil\n800.fil\nОбработано блоков: 1\n",
                        "vostrel-cli: Пропущен: 800.fil: это сам файл 800.fil\n",
                        expectedOutput(records(20, 100))},
            OwnFileCase{"link_to_800_fil_named_as_a_source",
                        [](const std::filesystem::path& dir) {
                          std::filesystem::create_symlink("800.fil", dir / "l.fil");
                        },
                        {"b.fil", "l.fil"}, 1, "b.fil\nl.fil\n",
                        "vostrel-cli: Не прочитан: l.fil: " + kNamedOtherwise +
                            "\nvostrel-cli: Не удалось создать файл 800.fil: " + kNamedOtherwise +
                            ". Прежний 800.fil не тронут.\n",
                        kEarlier},
            // With no lock beforehand, the run's own lock is what the name finds.
            OwnFileCase{"lock_alone_replaces_nothing", {}, {".vostrel-800.lock"}, 1,
                        ".vostrel-800.lock\n",
                        "vostrel-cli: Пропущен: .vostrel-800.lock: это файл блокировки самой "
                        "обработки\n" + kNothingRead,
                        kEarlier},
            OwnFileCase{"lock_among_sources_is_skipped", {}, {".vostrel-800.lock", "b.fil"}, 0,
                        ".vostrel-800.lock\nb.fil\nОбработано блоков: 1\n",
                        "vostrel-cli: Пропущен: .vostrel-800.lock: это файл блокировки самой "
                        "обработки\n",
                        expectedOutput(records(20, 100))}),
        ::testing::Values(0u, test::kUser)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == 0 ? "_as_root" : "_as_user");
    });

}  // namespace
}  // namespace vostrel
