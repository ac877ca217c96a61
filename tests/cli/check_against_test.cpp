// check 800.fil --against FILE...: the program as a process.
#include <gtest/gtest.h>

#include "cli_folder.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

class check_against : public test::CliFolder {
 protected:
  // Runs before each test, so a test may overwrite a source or 800.fil without touching the next
  // one. The ASSERT stops a test whose merge failed before its body runs.
  void SetUp() override {
    test::writeFile(dir / "a.fil", amaFile(records(20)));
    // The nine bytes after the last record must not count as records: the totals below stay at 40.
    test::writeFile(dir / "b.fil", amaFile(records(20, 100), Bytes(9, 0x1A)));
    ASSERT_EQ(vostrel({"merge", "a.fil", "b.fil"}).status, 0);
  }
};

// A block of 2048 bytes is a header of 8 and 34 cells of 60, so 40 records fill one block and 6
// cells of a second.
TEST_F(check_against, what_merge_wrote_matches_and_exits_0) {
  auto r = vostrel({"check", "800.fil", "--against", "a.fil", "b.fil"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "800.fil: совпадает с исходными файлами: блоков 2, записей 40\n");
  EXPECT_EQ(r.err, "");
}

// The lists are read as merge reads them, the output among the names skipped as there.
TEST_F(check_against, lists_and_the_output_among_the_sources_as_for_merge) {
  // Two names, each ended by a zero byte, as --null has them. b.fil must come after a.fil from the
  // command line, since the order of the sources counts.
  test::writeFile(dir / "list",
                  Bytes{'b', '.', 'f', 'i', 'l', 0, '8', '0', '0', '.', 'f', 'i', 'l', 0});
  auto r = vostrel({"check", "800.fil", "--null", "--against", "a.fil", "--files-from", "list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "800.fil: совпадает с исходными файлами: блоков 2, записей 40\n");
  EXPECT_EQ(r.err, "vostrel-cli: Пропущен: 800.fil: это сам файл 800.fil\n");
}

// With the sources swapped, each of the 40 cells holds a record of the other file. The report
// lists the first 20 and only counts the other 20.
TEST_F(check_against, other_order_names_the_first_differences_and_exits_1) {
  auto r = vostrel({"check", "800.fil", "--against", "b.fil", "a.fil"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with(
      "800.fil: расходится с исходными файлами, расхождений: 40\n"
      "  блок 0, ячейка 0, смещение 8: ожидалась запись 0 (смещение 64) файла b.fil, а стоят "
      "другие байты, первые 16: "))
      << r.out;
  EXPECT_NE(r.out.find("\n  … и ещё расхождений: 20\n"), std::string::npos) << r.out;
}

// The new record is number 40 from 0, so its place is block 1, cell 6: 2048 + 8 + 6 * 60 = 2416.
// In b.fil it is record 20, at 64 + 62 * 20 = 1304.
TEST_F(check_against, a_record_more_in_the_sources_is_missing_at_the_end) {
  test::writeFile(dir / "b.fil", amaFile(records(21, 100)));
  auto r = vostrel({"check", "800.fil", "--against", "a.fil", "b.fil"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "800.fil: расходится с исходными файлами, расхождений: 1\n"
            "  блок 1, ячейка 6, смещение 2416: ожидалась запись 20 (смещение 1304) файла b.fil, "
            "а стоит заполнитель 0xC6\n");
}

// A source that cannot be read is a failure, never left out.
TEST_F(check_against, a_source_not_read_fails) {
  // The two files that can be read are just what merge took, yet the verdict must be neither a
  // match nor a list of differences.
  auto r = vostrel({"check", "800.fil", "--against", "a.fil", "gone.fil", "b.fil"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "800.fil: совпадение не доказано: не прочитано исходных файлов: 1\n");
  EXPECT_EQ(r.err, "vostrel-cli: Не прочитан: gone.fil: нет такого файла или папки\n");
}

TEST_F(check_against, checked_file_not_there_fails) {
  auto r = vostrel({"check", "none.fil", "--against", "a.fil"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vostrel-cli: Не прочитан: none.fil: нет такого файла или папки\n");
}

// Sources large enough for the check to share its work between threads, where a machine
// has the cores: its verdict and first difference must be those of one thread.
class check_against_large : public test::CliFolder {
 protected:
  void merge(const Bytes& a) {
    test::writeFile(dir / "a.fil", a);
    test::writeFile(dir / "b.fil", amaFile(records(90'000, 90'000)));
    ASSERT_EQ(vostrel({"merge", "a.fil", "b.fil"}).status, 0);
  }
};

// 5294 full blocks hold 179,996 records, and the last 4 need one block more.
TEST_F(check_against_large, what_merge_wrote_matches) {
  merge(amaFile(records(90'000)));
  auto r = vostrel({"check", "800.fil", "--against", "a.fil", "b.fil"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "800.fil: совпадает с исходными файлами: блоков 5295, записей 180000\n");
}

// The sources' sizes foretell 90,000 records of a.fil; merge took 50,000.
TEST_F(check_against_large, a_source_ended_early_by_a_mark_matches_as_merge_wrote_it) {
  Bytes a = amaFile(records(90'000));
  // Puts the mark at the first byte of record 50,000, counted from 0. With b.fil's 90,000 that
  // leaves 140,000 records: 4117 full blocks and 22 cells.
  a[64 + 62 * 50'000] = 0x00;
  merge(a);
  auto r = vostrel({"check", "800.fil", "--against", "a.fil", "b.fil"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "800.fil: совпадает с исходными файлами: блоков 4118, записей 140000\n");
}

TEST_F(check_against_large, a_byte_changed_far_in_is_the_one_difference) {
  merge(amaFile(records(90'000)));
  Bytes file = readFile(dir / "800.fil");
  // 2941 blocks of 34 cells hold 99,994 records, so record 100,000 is in cell 6. The report gives
  // the cell's start, 2941 * 2048 + 8 + 360 = 6023536, not the changed byte 30 further on.
  file[2941 * 2048 + 8 + 6 * 60 + 30] ^= 1;  // record 100,000: b.fil's 10,000th
  test::writeFile(dir / "800.fil", file);
  auto r = vostrel({"check", "800.fil", "--against", "a.fil", "b.fil"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with(
      "800.fil: расходится с исходными файлами, расхождений: 1\n"
      "  блок 2941, ячейка 6, смещение 6023536: ожидалась запись 10000 (смещение 620064) файла "
      "b.fil, а стоят другие байты, первые 16: "))
      << r.out;
}

}  // namespace
}  // namespace vostrel
