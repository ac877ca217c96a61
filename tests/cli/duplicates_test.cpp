// vostrel-cli duplicates, check --duplicates and merge --report-duplicates, as a user
// runs them: the report's exact lines and the exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "cli_folder.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

using test::kCli;

// The first 16 bytes of record i of the model, as the report shows them.
std::string head(int i) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Bytes r = test::record(i);
  std::string text;
  for (int k = 0; k < 16; ++k) {
    if (k > 0) text += ' ';
    text += kDigits[r[k] >> 4];
    text += kDigits[r[k] & 15];
  }
  return text;
}

class duplicates : public test::CliFolder {
 protected:
  void SetUp() override {
    test::writeFile(dir / "a.fil", amaFile(records(30)));
    test::writeFile(dir / "c.fil", amaFile(records(10, 500)));
    // Records 5 to 14 repeat 12 to 21 of a.fil, record 18 repeats its record 7.
    test::writeFile(
        dir / "b.fil",
        amaFile(join({records(5, 1000), records(10, 12), records(3, 2000), records(1, 7)})));
    Bytes same = test::record(3);
    test::writeFile(dir / "Снято дважды.fil", amaFile({same, same, same, test::record(4)}));
  }
};

const std::string kRunsOfB =
    "записи 5–14 файла b.fil повторяют записи 12–21 файла a.fil\n"
    "  смещения 374–932 и 808–1366, первые 16 байт: " +
    head(12) +
    "\n"
    "запись 18 файла b.fil повторяет запись 7 файла a.fil\n"
    "  смещения 1180 и 498, первые 16 байт: " +
    head(7) + "\n";

struct ReportCase {
  const char* name;
  std::vector<std::string> files;
  int status;
  std::string out;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class duplicates_report : public duplicates, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(duplicates_report, prints_runs_with_both_places_then_the_total) {
  std::vector<std::string> args = {"duplicates"};
  args.insert(args.end(), GetParam().files.begin(), GetParam().files.end());
  auto r = vostrel(args);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    table, duplicates_report,
    ::testing::Values(
        ReportCase{"runs_exit_4",
                   {"a.fil", "c.fil", "b.fil"},
                   4,
                   kRunsOfB + "Повторяющихся записей: 11 из 59\n"},
        ReportCase{"no_repeats_exit_0", {"a.fil", "c.fil"}, 0, "Повторяющихся записей: 0 из 40\n"},
        ReportCase{"same_file_twice_is_one_range",
                   {"c.fil", "./c.fil"},
                   4,
                   "записи 0–9 файла ./c.fil повторяют записи 0–9 файла c.fil\n"
                   "  смещения 64–622 и 64–622, первые 16 байт: " +
                       head(500) + "\nПовторяющихся записей: 10 из 20\n"},
        // A file name in Cyrillic with a space; one record over and over is one range of it.
        ReportCase{"one_record_over_and_over",
                   {"Снято дважды.fil"},
                   4,
                   "записи 1–2 файла Снято дважды.fil повторяют запись 0 файла Снято дважды.fil\n"
                   "  смещения 126–188 и 64, первые 16 байт: " +
                       head(3) + "\nПовторяющихся записей: 2 из 4\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unread file makes the report incomplete, which says more than the repeats found.
TEST_F(duplicates, exits_1_when_a_file_cannot_be_read) {
  ASSERT_EQ(::mkfifo((dir / "pipe.fil").c_str(), 0600), 0);
  auto r = vostrel({"duplicates", "a.fil", "missing.fil", "pipe.fil", "b.fil"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kRunsOfB + "Повторяющихся записей: 11 из 49\n");
  EXPECT_EQ(r.err,
            "vostrel-cli: Не прочитан: missing.fil: нет такого файла или папки\n"
            "vostrel-cli: Не прочитан: pipe.fil: это канал или устройство, а их нельзя прочитать "
            "второй раз\n");
}

// merge has read the pipe and merged it: only the search could not read it again.
TEST_F(duplicates, merge_names_a_pipe_as_not_searched) {
  ASSERT_EQ(::mkfifo((dir / "pipe.fil").c_str(), 0600), 0);
  std::thread writer([&] { test::writeFile(dir / "pipe.fil", amaFile(records(30))); });
  auto r = vostrel({"merge", "--report-duplicates", "a.fil", "pipe.fil"});
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "vostrel-cli: Не проверен на повторы: pipe.fil: это канал или устройство, а их "
            "нельзя прочитать второй раз\n");
  EXPECT_TRUE(r.out.starts_with("a.fil\npipe.fil\nОбработано блоков: 2\n")) << r.out;
}

// Nothing to search in a file of no records: its defect alone is reported.
TEST_F(duplicates, check_of_an_empty_device_lists_its_defect_only) {
  auto r = vostrel({"check", "--duplicates", "/dev/null"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "/dev/null: дефектов: 1\n  файл пуст, ожидался хотя бы один блок\n");
}

// Each command's own options stay its own: refused elsewhere with the line that says so.
TEST_F(duplicates, usage_errors_exit_2) {
  struct Usage {
    std::vector<std::string> args;
    std::string message;
  };
  for (const auto& [args, message] :
       {Usage{{"duplicates"}, "Не указаны файлы"},
        Usage{{"duplicates", "--records", "a.fil"},
              "У команды duplicates нет ключа --records, он есть у inspect"},
        Usage{{"duplicates", "-C", ".", "a.fil"}, "У команды duplicates нет ключа -C, он есть у merge"},
        Usage{{"check", "--report-duplicates", "800.fil"},
              "У команды check нет ключа --report-duplicates, он есть у merge"},
        Usage{{"merge", "--duplicates", "a.fil"},
              "У команды merge нет ключа --duplicates, он есть у check"}}) {
    auto r = vostrel(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vostrel-cli: " + message + "\nvostrel-cli: Подробнее: vostrel-cli " +
                         args[0] + " --help\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "800.fil"));
}

// 10 TB of nothing after a leading part: the lengths promise more records than any memory
// holds, the file holds none. The table follows the records, not the lengths.
TEST_F(duplicates, sparse_file_of_no_records_needs_no_memory) {
  test::writeFile(dir / "sparse.fil", Bytes(64, 1));
  std::error_code ec;
  std::filesystem::resize_file(dir / "sparse.fil", 10'000'000'000'000, ec);
  if (ec) GTEST_SKIP() << "no sparse file of 10 TB here: " << ec.message();
  // Under AddressSanitizer a refused allocation would end the program, not fail.
  auto r = test::runProgram(kCli, {"duplicates", "a.fil", "sparse.fil", "a.fil"}, dir.path(),
                            [] { ::setenv("ASAN_OPTIONS", "allocator_may_return_null=1", 1); });
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.err.find("vostrel-cli"), std::string::npos) << r.err;  // the sanitizer may warn
  EXPECT_TRUE(r.out.ends_with("Повторяющихся записей: 30 из 60\n")) << r.out;
}

// A file named twice repeats itself: its place in the list tells the two apart.
TEST_F(duplicates, a_file_named_twice_is_told_by_its_place) {
  auto r = vostrel({"duplicates", "c.fil", "a.fil", "c.fil"});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_TRUE(r.out.starts_with(
      "записи 0–9 файла c.fil (3-го в списке) повторяют записи 0–9 файла c.fil (1-го в списке)\n"))
      << r.out;
}

// The place counts the list as given, a file merge could not take among it too, as
// duplicates counts it on the same list.
TEST_F(duplicates, merge_counts_places_in_the_list_as_given) {
  const std::string line =
      "записи 0–9 файла c.fil (4-го в списке) повторяют записи 0–9 файла c.fil (1-го в списке)\n";
  auto alone = vostrel({"duplicates", "c.fil", "nope.fil", "a.fil", "c.fil"});
  EXPECT_TRUE(alone.out.starts_with(line)) << alone.out;
  auto r = vostrel({"merge", "--report-duplicates", "c.fil", "nope.fil", "a.fil", "c.fil"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.out.find("Обработано блоков: 2\n" + line), std::string::npos) << r.out;
}

TEST_F(duplicates, check_finds_repeats_inside_800_file_by_block_and_slot) {
  ASSERT_EQ(vostrel({"merge", "a.fil", "c.fil", "a.fil"}).status, 0);
  auto r = vostrel({"check", "--duplicates", "800.fil"});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.out,
            "800.fil: блоков: 3, записей: 70\n"
            "  записи 40–69 повторяют записи 0–29\n"
            "    блок 1, ячейка 6 – блок 2, ячейка 1 повторяют блок 0, ячейки 0–29, "
            "первые 16 байт: " +
                head(0) + "\n800.fil: повторяющихся записей: 30 из 70\n");

  ASSERT_EQ(vostrel({"merge", "a.fil", "c.fil"}).status, 0);
  auto clean = vostrel({"check", "--duplicates", "800.fil"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out,
            "800.fil: блоков: 2, записей: 40\n800.fil: повторяющихся записей: 0 из 40\n");
}

TEST_F(duplicates, check_says_defects_before_repeats) {
  Bytes bad = test::expectedOutput(join({records(3), records(3)}));
  bad[7] = 0xF9;
  test::writeFile(dir / "bad.fil", bad);
  auto r = vostrel({"check", "--duplicates", "bad.fil", "missing.fil"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("bad.fil: дефектов: 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bad.fil: повторяющихся записей: 3 из 6\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "vostrel-cli: Не прочитан: missing.fil: нет такого файла или папки\n");
}

// The report follows the result line; merge's exit status and 800.fil stay as they were,
// and a file merge could not take is named once, not again by the report.
TEST_F(duplicates, merge_reports_after_its_result_and_keeps_its_status) {
  test::writeFile(dir / "800.fil", amaFile(records(5, 12)));
  auto r = vostrel(
      {"merge", "--report-duplicates", "a.fil", "c.fil", "missing.fil", "b.fil", "./800.fil"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "a.fil\nc.fil\nmissing.fil\nb.fil\n./800.fil\nОбработано блоков: 2\n" +
                       kRunsOfB + "Повторяющихся записей: 11 из 59\n");
  // Last, one line on the repeats: how many, the first range, and that 800.fil took every
  // record.
  EXPECT_EQ(r.err,
            "vostrel-cli: Не прочитан: missing.fil: нет такого файла или папки\n"
            "vostrel-cli: Пропущен: ./800.fil: это сам файл 800.fil\n"
            "vostrel-cli: Повторяются записи, как бывает, когда снятие данных дали дважды: "
            "11 из 59; первые повторы: записи 5–14 файла b.fil повторяют записи 12–21 файла "
            "a.fil. В 800.fil, как и прежде, вошли все записи, повторы тоже.\n");
  auto all = join({records(30), records(10, 500), records(5, 1000), records(10, 12),
                   records(3, 2000), records(1, 7)});
  EXPECT_TRUE(test::sameBytes(test::readFile(dir / "800.fil"), test::expectedOutput(all)));

  auto clean = vostrel({"merge", "-C", ".", "--report-duplicates", "a.fil", "c.fil"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out, "a.fil\nc.fil\nОбработано блоков: 2\nПовторяющихся записей: 0 из 40\n");
  EXPECT_EQ(clean.err, "") << "no repeats, no line";

  auto plain = vostrel({"merge", "a.fil", "b.fil"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "") << "without --report-duplicates merge says nothing of repeats";
}

TEST_F(duplicates, help_states_the_memory_per_record) {
  auto r = vostrel({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("vostrel-cli duplicates ФАЙЛ..."), std::string::npos);
  EXPECT_NE(r.out.find("Память: до 8 байт на запись."), std::string::npos);
}

}  // namespace
}  // namespace vostrel
