// Lists of files past what a command line holds: read from a file or standard input, and
// mixed in order with files named on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

#include "cli_folder.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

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
  EXPECT_EQ(r.err, "vostrel-cli: Не прочитан список файлов: стандартный ввод: в нём нет ни одного имени\n");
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

// Lists as the programs that write them write them, and the mistakes made with them: every
// command takes each list whole, in order, or refuses it before it reads a file, against
// the model. The same names stand as AMA files in one folder and as 800 files in another.
struct ListRow {
  const char* name;
  std::string list;  // the bytes of list.txt
  bool null = false;
  std::vector<std::string> taken = {};  // by key of kListed, in order; none when refused
  int status = 0;
  std::string problem = {};  // after "Не прочитан список файлов: LIST: "
  std::vector<std::string> before = {};  // names on the command line before the list
  std::vector<std::string> lists = {"--files-from", "list.txt"};
  std::optional<std::string> input = {};
};

void PrintTo(const ListRow& r, std::ostream* os) { *os << r.name; }

// The files by key: the name on disk, as shown, and the records.
struct Listed {
  std::string name;
  std::string shown;
  std::vector<Bytes> records;
};
const std::map<std::string, Listed> kListed = {
    {"a1", {"a1.fil", "a1.fil", records(3)}},
    {"ama2", {"ама2.fil", "ама2.fil", records(4, 10)}},
    {"x", {"x.fil", "x.fil", records(2, 20)}},
    // "ама3" in cp1251, as Notepad's "ANSI" or an old program names it: bytes here.
    {"cp1251", {"\xE0\xEC\xE0" "3.fil", "\\xE0\\xEC\\xE03.fil", records(5, 30)}},
};

std::string utf16(std::u16string_view text, bool bigEndian = false) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

class files_from_lists : public ::testing::TestWithParam<ListRow> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir / "ama");
    std::filesystem::create_directory(dir / "blocks");
    for (const auto& [key, file] : kListed) {
      test::writeFile(dir / "ama" / file.name, amaFile(file.records));
      test::writeFile(dir / "blocks" / file.name, expectedOutput(file.records));
    }
    for (const char* folder : {"ama", "blocks"}) writeText(dir / folder / "list.txt", row().list);
    test::writeFile(dir / "ama" / "800.fil", kEarlier);
  }
  const ListRow& row() const { return GetParam(); }
  test::ProcessResult run(const std::string& command, const char* folder) {
    std::vector<std::string> args{command};
    if (row().null) args.push_back("--null");
    args.insert(args.end(), row().before.begin(), row().before.end());
    args.insert(args.end(), row().lists.begin(), row().lists.end());
    return test::runProgram(test::kCli, args, dir / folder, {.input = row().input});
  }
  std::vector<Listed> taken() const {
    std::vector<Listed> files;
    for (const auto& key : row().taken) files.push_back(kListed.at(key));
    return files;
  }
  // Each command's output for the files taken, by the model's counts.
  std::string expectedOut(const std::string& command) const {
    std::string out;
    std::vector<Bytes> all;
    for (const Listed& file : taken()) {
      const auto n = static_cast<std::int64_t>(file.records.size());
      all = test::concat(all, file.records);
      if (command == "merge") out += file.shown + "\n";
      if (command == "inspect") {
        out += file.shown + ": записей: " + std::to_string(n) + "; записи кончаются в конце файла\n";
      }
      if (command == "check") {
        auto model = test::checkedFile(expectedOutput(file.records));
        out += file.shown + ": блоков: " + std::to_string(model.blocks) +
               ", записей: " + std::to_string(model.records) + "\n";
      }
    }
    if (command == "merge") {
      out += "Обработано блоков: " + std::to_string(expectedOutput(all).size() / 2048) + "\n";
    }
    if (command == "duplicates") out += "Повторяющихся записей: 0 из " + std::to_string(all.size()) + "\n";
    return out;
  }
  Bytes mergedRecords() const {
    std::vector<Bytes> all;
    for (const Listed& file : taken()) all = test::concat(all, file.records);
    return expectedOutput(all);
  }
  const Bytes kEarlier = expectedOutput(records(1, 99));
  test::TempDir dir;
};

TEST_P(files_from_lists, every_command_takes_the_list_whole_or_refuses_it) {
  for (const std::string command : {"merge", "inspect", "duplicates", "check"}) {
    SCOPED_TRACE(command);
    auto r = run(command, command == "check" ? "blocks" : "ama");
    EXPECT_EQ(r.status, row().status) << r.err;
    if (row().status == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, expectedOut(command));
    } else {
      std::string list = row().input ? row().lists.back() : "list.txt";
      std::string err = "vostrel-cli: Не прочитан список файлов: " + list + ": " + row().problem + "\n";
      if (row().status == 2) err += "vostrel-cli: Подробнее: vostrel-cli " + command + " --help\n";
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_TRUE(sameBytes(readFile(dir / "ama" / "800.fil"),
                        row().status == 0 ? mergedRecords() : kEarlier));
}

const std::string kNulProblem = "в нём нулевой байт: видимо, его вывел find -print0; добавьте ключ --null";
const std::string kEmptyProblem = "в нём нет ни одного имени";

INSTANTIATE_TEST_SUITE_P(
    table, files_from_lists,
    ::testing::Values(
        ListRow{"utf8_lines", "a1.fil\nама2.fil\n", false, {"a1", "ama2"}},
        ListRow{"notepad_utf8_with_bom", "\xEF\xBB\xBF" "ама2.fil\r\na1.fil\r\n", false,
                {"ama2", "a1"}},
        ListRow{"notepad_utf8_with_bom_nul_ended", "\xEF\xBB\xBF" "a1.fil" + std::string(1, '\0'),
                true, {"a1"}},
        ListRow{"powershell_utf16le", utf16(u"ама2.fil\r\na1.fil\r\n"), false, {"ama2", "a1"}},
        ListRow{"utf16be", utf16(u"a1.fil\nама2.fil", true), false, {"a1", "ama2"}},
        ListRow{"utf16le_nul_ended", utf16(std::u16string(u"ама2.fil\0a1.fil\0", 16)), true,
                {"ama2", "a1"}},
        ListRow{"code_page_bytes_are_names_here", "\xE0\xEC\xE0" "3.fil\na1.fil\n", false,
                {"cp1251", "a1"}},
        ListRow{"find_print0_without_null",
                "a1.fil" + std::string(1, '\0') + "ама2.fil" + std::string(1, '\0'), false, {}, 2,
                kNulProblem},
        ListRow{"utf16_nul_ended_without_null", utf16(std::u16string(u"a1.fil\0", 7)), false, {},
                2, kNulProblem},
        ListRow{"empty_list_after_a_name", "", false, {}, 1, kEmptyProblem, {"x.fil"}},
        ListRow{"bom_and_line_end_only_before_a_name", "\xEF\xBB\xBF\r\n", false, {}, 1,
                kEmptyProblem, {}, {"--files-from", "list.txt", "x.fil"}},
        ListRow{"utf16_cut_short", utf16(u"a1.fil\n") + "a", false, {}, 1,
                "он в UTF-16 и обрывается посреди знака"},
        ListRow{"utf16_lone_surrogate", utf16(std::u16string(u"a1.fil\n") + char16_t(0xD800)),
                false, {}, 1,
                "он в UTF-16, и в нём непарный суррогат: имени файла с таким знаком здесь быть "
                "не может"},
        ListRow{"standard_input_twice", "", false, {}, 2,
                "это тот же канал или стандартный ввод, что и список перед ним, а его можно "
                "прочитать только один раз",
                {}, {"--files-from", "-", "--files-from", "/dev/stdin"}, "a1.fil\n"}),
    [](const auto& info) { return std::string(info.param.name); });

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
