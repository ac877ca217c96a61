// Lists of files past what a command line holds: read from a file or standard input, and
// mixed in order with files named on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "cli_folder.h"
#include "support/files.h"

namespace vostrel {
namespace {

using test::amaFile;
using test::Bytes;
using test::expectedOutput;
using test::readFile;
using test::records;
using test::sameBytes;

using test::kCli;

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::size_t linesIn(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

class files_from : public test::CliFolder {
 protected:
  void SetUp() override {
    test::writeFile(dir / "a.fil", amaFile(records(20)));
    test::writeFile(dir / "b.fil", amaFile(records(20, 100)));
  }
};

TEST_F(files_from, lists_mix_with_named_files_in_order) {
  writeText(dir / "list.txt", "b.fil\r\na.fil\r\n");
  auto r = vostrel({"merge", "a.fil", "--files-from", "list.txt", "b.fil", "--files-from=-"},
                   {.input = "a.fil\n"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a.fil\nb.fil\na.fil\nb.fil\na.fil\nОбработано блоков: 3\n");
  auto ab = test::concat(records(20), records(20, 100));
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"),
                        expectedOutput(test::concat(ab, test::concat(ab, records(20))))));
}

// Each command takes lists: check and inspect read what a list names, as duplicates does.
TEST_F(files_from, every_command_takes_a_list) {
  writeText(dir / "list.txt", "a.fil\nb.fil\n");
  EXPECT_EQ(vostrel({"inspect", "--files-from", "list.txt"}).out,
            "a.fil: записей: 20; записи кончаются в конце файла\n"
            "b.fil: записей: 20; записи кончаются в конце файла\n");
  EXPECT_EQ(vostrel({"duplicates", "--files-from", "list.txt", "a.fil"}).status, 4);
  ASSERT_EQ(vostrel({"merge", "--files-from", "list.txt"}).status, 0);
  writeText(dir / "list.txt", "800.fil\n");
  auto r = vostrel({"check", "--files-from", "list.txt"});
  EXPECT_EQ(r.out, "800.fil: блоков: 2, записей: 40\n");
}

TEST_F(files_from, a_list_not_read_fails_before_anything_is_written) {
  test::writeFile(dir / "800.fil", expectedOutput(records(3)));
  auto r = vostrel({"merge", "a.fil", "--files-from", "missing.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "vostrel-cli: Не прочитан список файлов: missing.txt: нет такого файла или папки\n");
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(3))));
}

TEST_F(files_from, empty_lists_replace_nothing) {
  test::writeFile(dir / "800.fil", expectedOutput(records(3)));
  auto r = vostrel({"merge", "--files-from", "-"}, {.input = "\n\r\n"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vostrel-cli: Списки файлов пусты: не указан ни один файл\n");
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(3))));
}

// As with every relative path, a list's own path is taken from the last -C.
TEST_F(files_from, list_taken_from_the_folder_of_minus_c) {
  std::filesystem::create_directory(dir / "sub");
  test::writeFile(dir / "sub" / "c.fil", amaFile(records(5)));
  writeText(dir / "sub" / "list.txt", "c.fil\n");
  auto r = vostrel({"merge", "-C", "sub", "--files-from", "list.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(sameBytes(readFile(dir / "sub" / "800.fil"), expectedOutput(records(5))));
}

// xargs splits a long list into runs, each of which replaces 800.fil.
TEST_F(files_from, merge_help_warns_about_xargs) {
  auto help = vostrel({"merge", "--help"}).out;
  EXPECT_NE(help.find("xargs делит длинный список"), std::string::npos) << help;
  EXPECT_NE(help.find("--files-from СПИСОК"), std::string::npos) << help;
}

// 250,000 names, more than a command line of Linux holds (and far more than one of
// Windows), of 25,000 files with names that a shell or xargs would split or mangle, each
// file named ten times in a scrambled order.
class files_from_many : public ::testing::Test {
 protected:
  static constexpr int kNames = 250'000;
  static constexpr int kFiles = 25'000;
  static void SetUpTestSuite() {
    folder = new test::TempDir;
    for (int i = 0; i < kFiles; ++i) {
      test::writeFile(folder->path() / nameOf(i), amaFile({test::record(i)}));
    }
  }
  static void TearDownTestSuite() { delete folder; }
  // Spaces, quotes, a backslash, Cyrillic, a byte that is not UTF-8, a leading space.
  static std::string nameOf(int i) {
    std::string name = std::to_string(i) + " 'а' \"b\"\t\\ *?";
    if (i % 3 == 0) name = " " + name + "\xff";
    return name + ".fil";
  }
  // The file named in each place of the list.
  static std::vector<int> order() {
    std::vector<int> order(kNames);
    for (int i = 0; i < kNames; ++i) order[i] = static_cast<int>((i * 7919LL) % kNames) % kFiles;
    return order;
  }
  static Bytes expected() {
    std::vector<Bytes> all;
    for (int i : order()) all.push_back(test::record(i));
    return expectedOutput(all);
  }
  void expectMerged(const test::ProcessResult& r) {
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 1000);
    EXPECT_EQ(linesIn(r.out), kNames + 1u);
    EXPECT_TRUE(sameBytes(readFile(folder->path() / "800.fil"), expected()));
  }
  static inline test::TempDir* folder = nullptr;
};

TEST_F(files_from_many, from_a_file_with_crlf_lines) {
  std::string list;
  for (int i : order()) list += nameOf(i) + "\r\n";
  test::TempDir lists;
  writeText(lists / "list.txt", list);
  expectMerged(test::runProgram(kCli, {"merge", "--files-from", (lists / "list.txt").string()},
                                folder->path()));
}

TEST_F(files_from_many, from_standard_input_nul_separated) {
  // Only NUL can end such names: one holds a line end, one ends in CR.
  test::writeFile(folder->path() / "x\ny.fil", amaFile(records(1, 7)));
  test::writeFile(folder->path() / "z.fil\r", amaFile(records(1, 8)));
  std::string list;
  for (int i : order()) list += nameOf(i) + '\0';
  auto r = test::runProgram(kCli, {"merge", "--null", "--files-from", "-"}, folder->path(),
                            {.input = "x\ny.fil" + std::string(1, '\0') + list + "z.fil\r"});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 1000);
  std::vector<Bytes> all{test::record(7)};
  for (int i : order()) all.push_back(test::record(i));
  all.push_back(test::record(8));
  EXPECT_TRUE(sameBytes(readFile(folder->path() / "800.fil"), expectedOutput(all)));
  EXPECT_TRUE(r.out.starts_with("x\\ny.fil\n"));
  EXPECT_TRUE(r.out.ends_with("z.fil\\r\nОбработано блоков: 7353\n"));
  std::filesystem::remove(folder->path() / "x\ny.fil");
  std::filesystem::remove(folder->path() / "z.fil\r");
}

}  // namespace
}  // namespace vostrel
