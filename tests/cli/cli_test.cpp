#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "cli_folder.h"
#include "messages/texts.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

using test::kCli;

// Each source holds 20 records. A record takes 60 bytes in 800.fil and a block has room for 34
// after its 8-byte header, so one source makes one block and the two together make two. The block
// counts expected below rest on this.
class cli : public test::CliFolder {
 protected:
  void SetUp() override {
    test::writeFile(dir / "a.fil", amaFile(records(20)));
    test::writeFile(dir / "b.fil", amaFile(records(20, 100)));
  }
};

TEST_F(cli, merge_prints_each_path_then_the_block_count) {
  // b.fil is named twice and must be merged twice, in the order given: 60 records, which fill one
  // block with 34 and leave 26 for the second.
  auto r = vostrel({"merge", "b.fil", "a.fil", "b.fil"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "b.fil\na.fil\nb.fil\nОбработано блоков: 2\n");
  EXPECT_EQ(r.err, "");
  auto expected = concat(records(20, 100), concat(records(20), records(20, 100)));
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(expected)));
}

// On a disk that gives back what it was given, --verify changes nothing that is seen.
// A name that holds a line separator, a zero-width space and a BOM is shown escaped by
// every command, on standard output and in its messages alike.
TEST_F(cli, every_command_shows_format_characters_escaped) {
  const std::string name = "a\u2028b\u200B\uFEFF.fil";
  const std::string seen = "a\\u2028b\\u200B\\uFEFF.fil";
  test::writeFile(dir / name, amaFile(records(2)));
  auto merged = vostrel({"merge", name, "missing\u2029.fil"});
  EXPECT_EQ(merged.out, seen + "\nmissing\\u2029.fil\nОбработано блоков: 1\n");
  EXPECT_EQ(merged.err,
            "vostrel-cli: Не прочитан: missing\\u2029.fil: нет такого файла или папки\n");
  EXPECT_EQ(vostrel({"inspect", name}).out,
            seen + ": записей: 2; записи кончаются в конце файла\n");
  EXPECT_TRUE(vostrel({"duplicates", name, name}).out.starts_with(
      "записи 0–1 файла " + seen + " (2-го в списке) повторяют"));
  std::filesystem::rename(dir / "800.fil", dir / name);
  EXPECT_EQ(vostrel({"check", name}).out, seen + ": блоков: 1, записей: 2\n");
}

TEST_F(cli, merge_verify_reads_back_what_it_wrote) {
  auto r = vostrel({"merge", "--verify", "b.fil", "a.fil"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "b.fil\na.fil\nОбработано блоков: 2\n");
  EXPECT_TRUE(
      sameBytes(readFile(dir / "800.fil"), expectedOutput(concat(records(20, 100), records(20)))));
}

TEST_F(cli, merge_names_files_not_read_and_exits_3) {
  std::filesystem::create_directory(dir / "folder.fil");
  test::writeFile(dir / "800.fil", amaFile(records(5, 60)));
  auto r = vostrel({"merge", "missing.fil", "a.fil", "folder.fil", "./800.fil"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "missing.fil\na.fil\nfolder.fil\n./800.fil\nОбработано блоков: 1\n");
  EXPECT_EQ(r.err,
            "vostrel-cli: Не прочитан: missing.fil: нет такого файла или папки\n"
            "vostrel-cli: Не прочитан: folder.fil: это папка\n"
            "vostrel-cli: Пропущен: ./800.fil: это сам файл 800.fil\n");
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(20))));
}

// A glob such as *.fil takes in the earlier 800.fil: skipping it is no failure.
TEST_F(cli, merge_skips_the_output_itself_and_exits_0) {
  test::writeFile(dir / "800.fil", amaFile(records(5, 60)));
  auto r = vostrel({"merge", "800.fil", "a.fil"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "800.fil\na.fil\nОбработано блоков: 1\n");
  EXPECT_EQ(r.err, "vostrel-cli: Пропущен: 800.fil: это сам файл 800.fil\n");
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(20))));
}

// Written to the disk, then dropped from the page cache: the run's first read must wait
// for the disk, and the run then reads ahead.
void makeCold(const std::filesystem::path& path) {
  // A descriptor open for reading is enough for both calls below. The sync comes first because
  // pages not yet written to the disk cannot be dropped from the cache.
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// Derives from the parameter class alone, not from cli: the test makes its own folder and needs
// neither a.fil nor b.fil.
class cli_descriptors : public ::testing::TestWithParam<int> {};

// However few descriptors the caller allows, reading ahead keeps within them.
TEST_P(cli_descriptors, hundred_cold_files_within_a_low_limit) {
  test::TempDir dir;
  std::vector<std::string> args = {"merge"};
  std::vector<Bytes> expected;
  // Every file gets three records with a different second argument, so a file lost, repeated or
  // taken out of turn changes the merged bytes.
  for (int i = 0; i < 100; ++i) {
    args.push_back("f" + std::to_string(i) + ".fil");
    test::writeFile(dir / args.back(), amaFile(records(3, 3 * i)));
    makeCold(dir / args.back());
    expected = concat(expected, records(3, 3 * i));
  }
  const rlim_t limit = static_cast<rlim_t>(GetParam());
  // Soft and hard limits are lowered together, so that the program cannot raise its own again
  // without privilege.
  auto r = test::runProgram(kCli, args, dir.path(), [limit] {
    rlimit low{limit, limit};
    ::setrlimit(RLIMIT_NOFILE, &low);
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(expected)));
}

// The values take different ways through SourceFile::aheadLimit(), which keeps 32 descriptors for
// the run. 20 is below that and gives 0, no reading ahead; 40 gives (40 - 32) / 2 = 4; 1024 gives
// 496, cut to the most allowed, 64.
INSTANTIATE_TEST_SUITE_P(table, cli_descriptors, ::testing::Values(20, 40, 1024),
                         [](const auto& info) { return "limit_" + std::to_string(info.param); });

struct RefusedOutput {
  const char* name;
  std::function<void(const std::filesystem::path& dir)> spoil;
  bool asUser;  // the refusal shows only to a user other than root
  const char* line;
};

void PrintTo(const RefusedOutput& c, std::ostream* os) { *os << c.name; }

class cli_refused_output : public cli, public ::testing::WithParamInterface<RefusedOutput> {};

// Each way 800.fil cannot be created says what stands in the way and the step that helps:
// a read-only 800.fil is protection to take off, a folder the user may not write is left
// for a folder of the user's own, and a pipe under the name is no earlier file to keep.
TEST_P(cli_refused_output, names_what_stands_in_the_way_and_what_to_do) {
  const RefusedOutput& c = GetParam();
  if (c.asUser && !test::mayActAsOthers()) GTEST_SKIP() << "needs root to act as a user";
  c.spoil(dir.path());
  auto r = c.asUser ? vostrelAs(test::kUser, {"merge", "a.fil"}) : vostrel({"merge", "a.fil"});
  ::chmod(dir.path().c_str(), 0777);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("vostrel-cli: Не удалось создать файл 800.fil: ") + c.line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    table, cli_refused_output,
    ::testing::Values(
        RefusedOutput{"read_only",
                      [](const std::filesystem::path& d) {
                        test::writeFile(d / "800.fil", amaFile(records(1)));
                        ::chmod((d / "800.fil").c_str(), 0444);
                      },
                      false,
                      "файл 800.fil защищён от записи. Снимите с файла 800.fil защиту от "
                      "записи или обработайте файлы в другой папке; прежний 800.fil не "
                      "тронут."},
        RefusedOutput{"folder_not_writable",
                      [](const std::filesystem::path& d) { ::chmod(d.c_str(), 0755); }, true,
                      "писать в эту папку вам нельзя. Скопируйте файлы в свою папку и "
                      "обработайте их там; прежний 800.fil не тронут."},
        RefusedOutput{"fifo",
                      [](const std::filesystem::path& d) {
                        ::mkfifo((d / "800.fil").c_str(), 0644);
                      },
                      false,
                      "это не обычный файл. Под именем 800.fil стоит канал или устройство: "
                      "переименуйте или удалите его и запустите снова."}),
    [](const auto& info) { return std::string(info.param.name); });

// The regular files of a folder and their bytes, a link read as what it leads to.
std::map<std::string, Bytes> filesIn(const test::TempDir& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& name : dir.names()) {
    if (std::filesystem::is_regular_file(dir / name)) files[name] = readFile(dir / name);
  }
  return files;
}

struct FailingMerge {
  const char* name;
  std::function<void(const test::TempDir& dir)> prepare;
  std::vector<std::string> args;
  std::function<void()> inChild;  // done in the program's process before it starts
  std::string out;
  std::string err;
};

void PrintTo(const FailingMerge& c, std::ostream* os) { *os << c.name; }

class cli_failing_merge : public cli, public ::testing::WithParamInterface<FailingMerge> {};

// A merge that fails says why on standard error, exits 1, and leaves the folder as it
// was: an earlier 800.fil, the sources, and no file of its own.
TEST_P(cli_failing_merge, exits_1_and_changes_nothing) {
  const auto& c = GetParam();
  c.prepare(dir);
  const auto names = dir.names();
  const auto files = filesIn(dir);
  auto r = vostrel(c.args, {.inChild = c.inChild});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(dir.names(), names);
  for (const auto& [name, bytes] : filesIn(dir)) {
    EXPECT_TRUE(sameBytes(bytes, files.at(name))) << name;
  }
}

void keepOld(const test::TempDir& dir) { test::writeFile(dir / "800.fil", kOld); }

INSTANTIATE_TEST_SUITE_P(
    table, cli_failing_merge,
    ::testing::Values(
        FailingMerge{"folder_at_the_output",
                     [](const auto& dir) { std::filesystem::create_directory(dir / "800.fil"); },
                     {"merge", "a.fil"},
                     {},
                     "",
                     "vostrel-cli: Не удалось создать файл 800.fil: это папка. Переименуйте или "
                     "перенесите эту папку и запустите снова.\n"},
        // On a file system whose locks fail (an NFS mount without its lock service) every
        // flock says ENOLCK: the run names that in Russian, says what to do, and takes its
        // lock file away.
        FailingMerge{"file_system_cannot_lock",
                     keepOld,
                     {"merge", "a.fil"},
                     [] {
                       ::setenv("LD_PRELOAD", VOSTREL_NO_LOCKS_PATH, 1);
                       // The sanitizers' runtime wants to come first; the library needs
                       // nothing of it.
                       const char* given = std::getenv("ASAN_OPTIONS");
                       std::string options =
                           std::string(given ? given : "") + ":verify_asan_link_order=0";
                       ::setenv("ASAN_OPTIONS", options.c_str(), 1);
                     },
                     "",
                     "vostrel-cli: Не удалось создать файл 800.fil: файловая система этой папки "
                     "не умеет запирать файлы. Скопируйте файлы в папку на своём диске и "
                     "обработайте их там; прежний 800.fil не тронут.\n"},
        // 800.fil a link to a.fil: replacing a.fil with b.fil's records would lose a.fil's
        // own.
        FailingMerge{
            "output_links_to_a_source",
            [](const auto& dir) { std::filesystem::create_symlink("a.fil", dir / "800.fil"); },
            {"merge", "a.fil", "b.fil"},
            {},
            "",
            "vostrel-cli: Не прочитан: a.fil: ссылка 800.fil указывает на один из АМА-файлов\n"
            "vostrel-cli: Не удалось создать файл 800.fil: ссылка 800.fil указывает на "
            "один из АМА-файлов. Прежний 800.fil не тронут.\n"},
        // Under a file-size limit the output's one write comes back short and the next
        // fails, as on a nearly full disk: the files not read are still named, then the
        // failure.
        FailingMerge{"file_size_limit",
                     keepOld,
                     {"merge", "missing.fil", "a.fil"},
                     [] {
                       ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG, not killing
                       const rlimit limit = {1024, 1024};
                       ::setrlimit(RLIMIT_FSIZE, &limit);
                     },
                     "missing.fil\na.fil\n",
                     "vostrel-cli: Не прочитан: missing.fil: нет такого файла или папки\n"
                     "vostrel-cli: Ошибка записи файла 800.fil: " +
                         text::reason(std::make_error_code(std::errc::file_too_large)) +
                         ". Прежний 800.fil не тронут.\n"},
        // "merge *.FIL" where the files are lowercase: the glob stays literal.
        FailingMerge{
            "nothing_read",
            [](const auto& dir) { test::writeFile(dir / "800.fil", amaFile(records(5, 60))); },
            {"merge", "*.FIL", "800.fil"},
            {},
            "*.FIL\n800.fil\n",
            "vostrel-cli: Не прочитан: *.FIL: нет такого файла или папки\n"
            "vostrel-cli: Пропущен: 800.fil: это сам файл 800.fil\n"
            "vostrel-cli: Не прочитан ни один файл: 800.fil не записан. Проверьте "
            "имена файлов; прежний 800.fil, если он был, не тронут.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that never ends is read no further than an 800 file can reach, as merge
// would stop, so check ends and says why; /dev/full reads as zeros too.
TEST_F(cli, check_of_an_endless_device_ends_at_the_size_limit) {
  for (const char* device : {"/dev/zero", "/dev/full"}) {
    SCOPED_TRACE(device);
    auto program = start({"check", device});
    std::thread watchdog([pid = program.pid] {
      for (int i = 0; i < 600 && ::kill(pid, 0) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ::kill(pid, SIGKILL);
    });
    std::string out = test::readLines(program, 1'000'000);
    int status = test::waitFor(program);
    watchdog.join();
    EXPECT_EQ(status, 1) << "killed after a minute: the check did not end";
    EXPECT_TRUE(out.starts_with(std::string(device) + ": дефектов: ")) << out.substr(0, 200);
    EXPECT_TRUE(out.ends_with("  смещение 2147483648: файл дошёл до 2 ГБ, а файл 800.fil всегда "
                              "короче; дальше он не читался\n"))
        << out.substr(out.size() > 300 ? out.size() - 300 : 0);
  }
}

// Into a pipe, each file's line goes out once the file is checked, before the next is
// read: a check cut short keeps what it found. The next here is a FIFO with no writer.
TEST_F(cli, check_writes_each_file_out_before_the_next_into_a_pipe) {
  test::writeFile(dir / "800.fil", expectedOutput(records(3)));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  auto program = start({"check", "800.fil", "fifo"});
  std::atomic<bool> released = false, read = false;
  std::thread writer([&] {
    for (int i = 0; i < 100 && !read; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    released = true;
    ::close(::open((dir / "fifo").c_str(), O_WRONLY));  // lets the check go on
  });
  std::string first = test::readLines(program, 1);
  const bool early = !released;
  read = true;
  writer.join();
  std::string rest = test::readLines(program, 10);
  test::waitFor(program);
  EXPECT_EQ(first, "800.fil: блоков: 1, записей: 3\n");
  EXPECT_TRUE(early) << "the line came only once the FIFO let the check go on";
}

// One line from fd, waiting at most `wait` for each byte; nothing when it does not come.
std::optional<std::string> lineWithin(int fd, std::chrono::milliseconds wait) {
  std::string line;
  for (char c;;) {
    pollfd ready = {fd, POLLIN, 0};
    // A writer that hung up also makes poll() return 1; the read then gives 0, which ends the wait
    // at once instead of after the timeout.
    if (::poll(&ready, 1, static_cast<int>(wait.count())) != 1 || ::read(fd, &c, 1) != 1) {
      return std::nullopt;
    }
    if (c == '\n') return line;
    line += c;
  }
}

// Opens the FIFO for writing once its reader waits in open(), for at most ten seconds.
int openWriterOf(const std::filesystem::path& fifo) {
  // 1000 tries, 10 ms apart, make the ten seconds.
  for (int tries = 0; tries < 1000; ++tries) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0 || errno != ENXIO) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// A source that blocks (a FIFO no one writes yet): its path is on the pipe while the run
// waits for it, not held back in a buffer until the run ends.
TEST_F(cli, merge_prints_each_path_before_reading_the_file) {
  const auto fifo = dir / "pipe.fil";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Started rather than run to its end: the child will block on the FIFO, and the test has to act
  // in the meantime.
  auto child = test::startProgram(kCli, {"merge", "a.fil", "pipe.fil"}, dir.path());
  ASSERT_GT(child.pid, 0);
  const std::chrono::seconds wait(5);
  EXPECT_EQ(lineWithin(child.out, wait), "a.fil");
  // Nobody has opened the FIFO for writing yet, so the run cannot have gone past it; this line can
  // only have been sent before the file was read.
  EXPECT_EQ(lineWithin(child.out, wait), "pipe.fil");

  int writer = openWriterOf(fifo);
  EXPECT_GE(writer, 0) << "the run never opened the FIFO";
  const Bytes source = amaFile(records(3, 40));
  if (writer >= 0) {
    // The source is 64 bytes of header and three records of 62, 250 bytes in all. So little fits
    // in an empty pipe, and the non-blocking write takes it whole. The close after it gives the
    // run its end of file.
    EXPECT_EQ(::write(writer, source.data(), source.size()), static_cast<ssize_t>(source.size()));
    ::close(writer);
  }
  // 20 records and 3 more still fit in one block of 34.
  EXPECT_EQ(lineWithin(child.out, wait), "Обработано блоков: 1");
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  ::close(child.out);
  // WEXITSTATUS has a meaning only for a child that exited by itself, so WIFEXITED is asked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(
      sameBytes(readFile(dir / "800.fil"), expectedOutput(concat(records(20), records(3, 40)))));
}

TEST_F(cli, merge_in_another_folder_takes_relative_files_from_there) {
  std::filesystem::create_directory(dir / "Папка");
  test::writeFile(dir / "Папка/Файл.fil", amaFile(records(3)));
  auto r = vostrel({"merge", "-C", "Папка", "Файл.fil"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The path is printed as it was given, without the folder from -C. The output goes to that
  // folder too, as the next two checks show.
  EXPECT_EQ(r.out, "Файл.fil\nОбработано блоков: 1\n");
  EXPECT_TRUE(sameBytes(readFile(dir / "Папка/800.fil"), expectedOutput(records(3))));
  EXPECT_FALSE(std::filesystem::exists(dir / "800.fil"));

  auto missing = vostrel({"merge", "-C", "nowhere", "a.fil"});
  // A folder that cannot be entered is a failure of the run, 1, and not a wrong command line, 2.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "vostrel-cli: Не удалось перейти в папку «nowhere»: нет такого файла или папки\n");
}

// Files read with no record make a normal run, but the 800.fil of filler that replaced
// the earlier one is worth a word on standard error.
TEST_F(cli, files_without_records_run_normally_and_say_so) {
  test::writeFile(dir / "h.fil", amaFile({}));
  auto r = vostrel({"merge", "h.fil", "h.fil"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "h.fil\nh.fil\nОбработано блоков: 1\n");
  EXPECT_EQ(r.err,
            "vostrel-cli: Ни в одном файле нет ни одной записи: в 800.fil только блок "
            "заполнителя. Проверьте, те ли файлы выбраны.\n");
  EXPECT_EQ(vostrel({"merge", "h.fil", "a.fil"}).err, "");
}

// A name may hold a line end: it must not forge a line of the result.
TEST_F(cli, paths_are_printed_with_control_characters_escaped) {
  const std::string forged = "x\nОбработано блоков: 999\ny.fil";
  test::writeFile(dir / forged, amaFile(records(1)));
  auto r = vostrel({"merge", forged, "\t\x01missing.fil"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out,
            "x\\nОбработано блоков: 999\\ny.fil\n\\t\\x01missing.fil\nОбработано блоков: 1\n");
  EXPECT_EQ(r.err, "vostrel-cli: Не прочитан: \\t\\x01missing.fil: нет такого файла или папки\n");
  auto check = vostrel({"check", "\x1b[2J.fil"});
  EXPECT_EQ(check.err, "vostrel-cli: Не прочитан: \\x1B[2J.fil: нет такого файла или папки\n");
  auto usage = vostrel({"merge", "-\n"});
  EXPECT_EQ(usage.err,
            "vostrel-cli: Неизвестный ключ: -\\n\nvostrel-cli: Подробнее: vostrel-cli merge "
            "--help\n");
}

// As in git, each -C is taken from the one before, and the folder may be glued on.
TEST_F(cli, folders_repeat_and_glue_on) {
  std::filesystem::create_directories(dir / "Папка/под");
  test::writeFile(dir / "Папка/под/Файл.fil", amaFile(records(3)));
  // The second folder is looked up inside the first, giving "Папка/под"; both the source and the
  // output are found there.
  auto r = vostrel({"merge", "-C", "Папка", "-Cпод", "Файл.fil"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(sameBytes(readFile(dir / "Папка/под/800.fil"), expectedOutput(records(3))));
}

TEST_F(cli, each_command_has_its_help) {
  for (std::string command : {"merge", "check", "inspect", "duplicates"}) {
    auto r = vostrel({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_TRUE(r.out.starts_with("Использование:\n  vostrel-cli " + command)) << r.out;
    // Each help must be the command's own: merge's may not mention check, and the other three may
    // not mention merge.
    EXPECT_EQ(r.out.find(command == "merge" ? "vostrel-cli check" : "vostrel-cli merge"),
              std::string::npos);
  }
  // merge was among the commands asked for help, and it must not have run.
  EXPECT_FALSE(std::filesystem::exists(dir / "800.fil"));
}

// /dev/zero begins with an end mark and never ends: inspect stops counting.
TEST_F(cli, inspect_ends_on_endless_input) {
  // The first 64 bytes are taken as the header, and the zero right after them is the end mark in
  // record 0. Counting what follows stops past 1073741824 bytes, 1 GiB, and the message says "more
  // than" instead of giving a total.
  auto r = vostrel({"inspect", "/dev/zero"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "/dev/zero: записей: 0; метка конца 0x00 в записи 0, за ней ещё более 1073741824 "
            "байт не берутся\n");
}

TEST_F(cli, double_dash_ends_options) {
  test::writeFile(dir / "-x.fil", amaFile(records(1)));
  // Without the "--" the name would be taken for an option and refused, as -f is in the usage
  // table below.
  auto r = vostrel({"merge", "--", "-x.fil"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(1))));
}

// The problem is only the middle of the message; the test adds the program's name before it and
// the pointer to --help after it.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* problem;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing case. Without
// it the struct would be printed as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// Built on cli so that a.fil really exists: the cases that name it fail because of their
// arguments, not for want of a file.
class cli_usage : public cli, public ::testing::WithParamInterface<UsageCase> {};

// The problem, then the help to read: the command's own after a command's usage error,
// both lines after "vostrel-cli: ", as every line on standard error.
TEST_P(cli_usage, exits_2_with_one_line_and_writes_nothing) {
  const auto& args = GetParam().args;
  auto r = vostrel(args);
  const bool command = !args.empty() && (args[0] == "merge" || args[0] == "check" ||
                                         args[0] == "inspect" || args[0] == "duplicates");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("vostrel-cli: ") + GetParam().problem +
                       "\nvostrel-cli: Подробнее: vostrel-cli " + (command ? args[0] + " " : "") +
                       "--help\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "800.fil"));
}

INSTANTIATE_TEST_SUITE_P(
    table, cli_usage,
    ::testing::Values(
        UsageCase{"no_command", {}, "Не указана команда"},
        UsageCase{"unknown_command", {"mege", "a.fil"}, "Неизвестная команда: mege"},
        UsageCase{"option_for_command", {"--versio"}, "Неизвестный ключ: --versio"},
        UsageCase{"no_file", {"merge"}, "Не указаны файлы"},
        UsageCase{"only_folder", {"merge", "-C", "."}, "Не указаны файлы"},
        UsageCase{"folder_missing", {"merge", "a.fil", "-C"}, "После -C нужна папка"},
        UsageCase{"unknown_option", {"merge", "-f", "a.fil"}, "Неизвестный ключ: -f"},
        UsageCase{"check_without_file", {"check"}, "Не указаны файлы"},
        UsageCase{"check_takes_no_folder",
                  {"check", "-C", ".", "800.fil"},
                  "У команды check нет ключа -C, он есть у merge"},
        UsageCase{"version_takes_nothing",
                  {"--version", "extra"},
                  "После --version ничего не указывается: extra"},
        UsageCase{"against_without_sources",
                  {"check", "800.fil", "--against"},
                  "После --against нужны исходные АМА-файлы"},
        UsageCase{"against_checks_one_file",
                  {"check", "800.fil", "a.fil", "--against", "b.fil"},
                  "С ключом --against проверяется один файл, он указывается перед ключом"},
        UsageCase{
            "verify_only_for_merge",
            {"check", "--verify", "a.fil"},
            "У команды check нет ключа --verify, он есть у merge"},
        UsageCase{"json_without_records",
                  {"inspect", "--json", "--records", "a.fil"},
                  "Ключ --json не сочетается с --records"},
        UsageCase{"against_without_duplicates",
                  {"check", "--duplicates", "800.fil", "--against", "a.fil"},
                  "Ключ --against не сочетается с --duplicates"},
        UsageCase{"json_without_duplicates",
                  {"check", "--duplicates", "--json", "800.fil"},
                  "Ключ --json не сочетается с --duplicates"},
        UsageCase{"against_only_for_check",
                  {"merge", "--against", "a.fil"},
                  "У команды merge нет ключа --against, он есть у check"},
        UsageCase{"records_only_for_inspect",
                  {"merge", "--records", "a.fil"},
                  "У команды merge нет ключа --records, он есть у inspect"},
        UsageCase{"records_only_for_inspect_not_check",
                  {"check", "--records", "800.fil"},
                  "У команды check нет ключа --records, он есть у inspect"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
  const char* name;
  std::vector<std::string> before;  // a merge that makes the 800.fil the command reads
  std::vector<std::string> args;
  int status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class cli_status : public cli, public ::testing::WithParamInterface<StatusCase> {};

// The statuses that a command's help lists, as "  N  meaning" lines.
std::set<int> statusesListed(const std::string& help) {
  std::set<int> listed;
  const auto from = help.find("Коды завершения");
  std::istringstream lines(from == std::string::npos ? "" : help.substr(from));
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 4 && line.starts_with("  ") && std::isdigit(line[2]) && line[3] == ' ') {
      listed.insert(line[2] - '0');
    }
  }
  return listed;
}

// Every status a command gives is listed in its help: a script reads them there.
TEST_P(cli_status, is_listed_in_the_commands_help) {
  const StatusCase& c = GetParam();
  if (!c.before.empty()) {
    ASSERT_EQ(vostrel(c.before).status, 0);
  }
  EXPECT_EQ(vostrel(c.args).status, c.status);
  auto help = vostrel({c.args[0], "--help"});
  EXPECT_EQ(statusesListed(help.out).count(c.status), 1u) << help.out;
}

const std::vector<std::string> kMergeTwice = {"merge", "a.fil", "a.fil"};

const StatusCase kStatusCases[] = {
    {"merge_written", {}, {"merge", "a.fil"}, 0},
    {"merge_nothing_read", {}, {"merge", "missing.fil"}, 1},
    {"merge_usage", {}, {"merge", "-f", "a.fil"}, 2},
    {"merge_some_not_read", {}, {"merge", "a.fil", "missing.fil"}, 3},
    {"check_well_formed", kMergeTwice, {"check", "800.fil"}, 0},
    {"check_defect", {}, {"check", "a.fil"}, 1},
    {"check_usage", {}, {"check"}, 2},
    {"check_repeats", kMergeTwice, {"check", "--duplicates", "800.fil"}, 4},
    {"inspect_read", {}, {"inspect", "a.fil"}, 0},
    {"inspect_not_read", {}, {"inspect", "missing.fil"}, 1},
    {"inspect_usage", {}, {"inspect"}, 2},
    {"duplicates_none", {}, {"duplicates", "a.fil", "b.fil"}, 0},
    {"duplicates_not_read", {}, {"duplicates", "missing.fil"}, 1},
    {"duplicates_usage", {}, {"duplicates"}, 2},
    {"duplicates_repeats", {}, {"duplicates", "a.fil", "a.fil"}, 4},
};

INSTANTIATE_TEST_SUITE_P(table, cli_status, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The other way round: a help lists no status that its command never gives, so the
// table above reaches every status of every command.
TEST_F(cli, each_help_lists_only_the_statuses_its_command_gives) {
  std::map<std::string, std::set<int>> given;
  for (const auto& c : kStatusCases) given[c.args[0]].insert(c.status);
  for (const auto& [command, statuses] : given) {
    EXPECT_EQ(statusesListed(vostrel({command, "--help"}).out), statuses) << command;
  }
}

// README's table of merge's statuses says what the help says.
TEST_F(cli, readme_lists_the_statuses_merges_help_lists) {
  std::ifstream in(VOSTREL_README_PATH);
  ASSERT_TRUE(in) << VOSTREL_README_PATH;
  std::set<int> inReadme;
  bool table = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "| Exit status | Meaning |") table = true;
    if (table && line.empty()) break;
    if (table && line.size() > 4 && line.starts_with("| ") && std::isdigit(line[2])) {
      inReadme.insert(line[2] - '0');
    }
  }
  EXPECT_EQ(inReadme, statusesListed(vostrel({"merge", "--help"}).out));
}

TEST_F(cli, help_and_version_exit_0) {
  auto help = vostrel({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Использование:\n")) << help.out;
  EXPECT_NE(
      help.out.find("vostrel-cli merge [-C ПАПКА]... [--verify] [--report-duplicates] ФАЙЛ..."),
      std::string::npos);
  auto version = vostrel({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vostrel-cli 1.01\n");
}

}  // namespace
}  // namespace vostrel

namespace vostrel {
namespace {

TEST_F(cli, check_passes_merge_output_and_lists_defects) {
  // Asserted, not expected: everything below reads the 800.fil made here.
  ASSERT_EQ(vostrel({"merge", "a.fil", "b.fil"}).status, 0);
  auto good = vostrel({"check", "800.fil"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "800.fil: блоков: 2, записей: 40\n");

  Bytes bad = readFile(dir / "800.fil");
  // Three defects of different kinds. Byte 2055 is the last of block 1's header, which should be
  // F1; byte 8 begins the first record of block 0; the ten bytes added after 4096 start a block
  // that is not complete.
  bad[2048 + 7] = 0xF7;
  bad[8] = 0x00;
  bad.resize(bad.size() + 10, 0xC6);
  test::writeFile(dir / "bad.fil", bad);
  auto r = vostrel({"check", "800.fil", "bad.fil", "missing.fil"});
  // For check, a defect and a file not read both end in 1; merge's 3 is not used.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "800.fil: блоков: 2, записей: 40\n"
            "bad.fil: дефектов: 3\n"
            "  блок 0, смещение 8: запись начинается с 0x00 — в файле 800.fil так быть не должно\n"
            "  блок 1, смещение 2048: заголовок F0 F2 F0 F0 F0 F0 F0 F7, ожидался "
            "F0 F2 F0 F0 F0 F0 F0 F1\n"
            "  смещение 4096: неполный блок в конце файла, ожидалась длина, кратная 2048. Это не "
            "файл 800.fil; если это АМА-файл, его показывает vostrel-cli inspect\n");
  EXPECT_EQ(r.err, "vostrel-cli: Не прочитан: missing.fil: нет такого файла или папки\n");
}

TEST_F(cli, check_lists_twenty_defects_then_counts_the_rest) {
  ASSERT_EQ(vostrel({"merge", "a.fil"}).status, 0);
  Bytes zeros = readFile(dir / "800.fil");
  // Filling starts after the block's 8-byte header, so the header gives no defect. The other 2040
  // bytes are 34 records of 60.
  std::fill(zeros.begin() + 8, zeros.end(), 0x00);  // 34 records that begin with 0x00
  test::writeFile(dir / "zeros.fil", zeros);
  auto r = vostrel({"check", "zeros.fil"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("zeros.fil: дефектов: 34\n")) << r.out;
  // 34 defects less the 20 listed leave 14.
  EXPECT_TRUE(r.out.ends_with("\n  … и ещё дефектов: 14\n")) << r.out;
}

TEST_F(cli, inspect_tells_how_records_end) {
  auto marked = records(6);
  // Record 4, counted from 0, carries the mark, so four records come before it. What is left after
  // the marked record is record 5 and the tail: 62 + 5 = 67 bytes.
  marked[4][0] = 0x00;
  test::writeFile(dir / "mark.fil", amaFile(marked, Bytes(5, 1)));
  test::writeFile(dir / "tail.fil", amaFile(records(2), Bytes(17, 1)));
  auto lastMarked = records(2);
  lastMarked[1][0] = 0x00;
  // One byte after the mark, to see the singular form of the message; 21 below does the same for a
  // number that ends in 1.
  test::writeFile(dir / "mark1.fil", amaFile(lastMarked, Bytes(1, 1)));
  test::writeFile(dir / "tail21.fil", amaFile(records(1), Bytes(21, 1)));
  // 30 bytes do not even make up the 64-byte header, unlike empty.fil, which has the header and
  // nothing after it.
  test::writeFile(dir / "tiny.fil", Bytes(30, 1));
  test::writeFile(dir / "empty.fil", amaFile({}));
  auto lastMarkedOnly = records(3);
  lastMarkedOnly[2][0] = 0x00;
  test::writeFile(dir / "mark2.fil", amaFile(lastMarkedOnly));
  auto r = vostrel({"inspect", "a.fil", "mark.fil", "mark1.fil", "tail.fil", "tail21.fil",
                    "tiny.fil", "empty.fil", "mark2.fil", "missing.fil"});
  // The missing file alone makes this 1. End marks and incomplete records are reported but are no
  // failure.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "a.fil: записей: 20; записи кончаются в конце файла\n"
            "mark.fil: записей: 4; метка конца 0x00 в записи 4, за ней ещё 67 байт не берутся\n"
            "mark1.fil: записей: 1; метка конца 0x00 в записи 1, за ней ещё 1 байт не берётся\n"
            "tail.fil: записей: 2; в конце неполная запись из 17 байт, она отброшена\n"
            "tail21.fil: записей: 1; в конце неполная запись из 21 байта, она отброшена\n"
            "tiny.fil: записей: 0; файл короче 64 байт, записей нет\n"
            "empty.fil: записей: 0; после заголовка в файле ничего нет\n"
            "mark2.fil: записей: 2; метка конца 0x00 в записи 2, за ней ничего нет\n");
  EXPECT_EQ(r.err, "vostrel-cli: Не прочитан: missing.fil: нет такого файла или папки\n");
}

TEST_F(cli, inspect_lists_records_with_offsets) {
  Bytes record(62, 0xAB);
  // 0x0D and 0x1A are bytes that reading in text mode may alter or take for the end; here they
  // must come out as plain data.
  record[0] = 0x0D;
  record[59] = 0x1A;
  test::writeFile(dir / "one.fil", amaFile({record, record}));
  auto r = vostrel({"inspect", "--records", "one.fil"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string hex = "0D";
  // Of a record's 62 bytes 60 are printed: 0D, 58 times AB, then 1A. The last two are left out.
  // The second record's offset still counts them: 64 + 62 = 126.
  for (int i = 1; i < 59; ++i) hex += " AB";
  hex += " 1A";
  EXPECT_EQ(r.out, "one.fil:\n  64: " + hex + "\n  126: " + hex +
                       "\none.fil: записей: 2; записи кончаются в конце файла\n");
}

}  // namespace
}  // namespace vostrel
