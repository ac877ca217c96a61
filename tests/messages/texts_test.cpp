#include "messages/texts.h"

#include <gtest/gtest.h>

#include "conversion/run_error.h"

namespace vostrel {
namespace {

TEST(texts, failure_lines_say_why_there_is_no_count) {
  EXPECT_EQ(text::failureLine(RunStatus::outputNotCreated), "Не удалось создать файл 800.fil");
  EXPECT_EQ(text::failureLine(RunStatus::outputFailed), "Ошибка записи файла 800.fil");
  EXPECT_EQ(text::failureLine(RunStatus::outputTooLarge), "Слишком много данных для файла 800.fil");
  EXPECT_EQ(text::resultLine(1234), "Обработано блоков: 1234");
}

// The system's own codes reach us too, from std::filesystem.
#ifdef _WIN32
const std::error_code kSystemDiskFull(112, std::system_category());  // ERROR_DISK_FULL
#else
const std::error_code kSystemDiskFull(ENOSPC, std::system_category());
#endif

struct ReasonCase {
  std::error_code code;
  const char* text;
};

class texts_reason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(texts_reason, common_causes_in_russian) {
  EXPECT_EQ(text::reason(GetParam().code), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    table, texts_reason,
    ::testing::Values(
        ReasonCase{std::make_error_code(std::errc::no_such_file_or_directory),
                   "нет такого файла или папки"},
        ReasonCase{std::make_error_code(std::errc::permission_denied), "доступ запрещён"},
        ReasonCase{std::make_error_code(std::errc::is_a_directory), "это папка"},
        ReasonCase{std::make_error_code(std::errc::no_space_on_device), "диск заполнен"},
        ReasonCase{kSystemDiskFull, "диск заполнен"},
        ReasonCase{RunError::sourceIsOutput, "это создаваемый файл 800.fil"},
        ReasonCase{RunError::outputTooLarge, "файл 800.fil превысил бы 2 ГиБ"}));

TEST(texts, other_causes_keep_the_system_text) {
  auto code = std::make_error_code(std::errc::too_many_files_open);
  EXPECT_EQ(text::reason(code), code.message());
}

TEST(texts, paths_outside_ascii_survive_utf8) {
  const std::string name = "Папка/Файл один.fil";
  EXPECT_EQ(text::utf8(text::pathFromUtf8(name)), name);
}

}  // namespace
}  // namespace vostrel
