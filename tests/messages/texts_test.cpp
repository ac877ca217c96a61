#include "messages/texts.h"

#include <gtest/gtest.h>

#include "conversion/run_error.h"

namespace vostrel {
namespace {

TEST(texts, failure_lines_say_why_there_is_no_count) {
  EXPECT_EQ(text::failureLine(RunStatus::outputNotCreated), "Не удалось создать файл 800.fil");
  EXPECT_EQ(text::failureLine(RunStatus::outputFailed), "Ошибка записи файла 800.fil");
  EXPECT_EQ(text::failureLine(RunStatus::outputTooLarge), "Слишком много данных для файла 800.fil");
  EXPECT_EQ(text::failureLine(RunStatus::nothingRead),
            "Не прочитан ни один файл: 800.fil не изменён");
  EXPECT_EQ(text::failureLine(RunStatus::outputNotReplaced), "Не удалось заменить файл 800.fil");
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
        ReasonCase{RunError::outputTooLarge, "файл 800.fil превысил бы 2 ГиБ"},
        ReasonCase{RunError::outputLocked, "файл 800.fil сейчас записывает другой запуск"},
        ReasonCase{std::make_error_code(std::errc::too_many_symbolic_link_levels),
                   "слишком много символических ссылок"},
        ReasonCase{std::make_error_code(std::errc::no_such_device_or_address),
                   "устройство не подключено"},
        ReasonCase{std::make_error_code(std::errc::too_many_files_open),
                   "открыто слишком много файлов"},
        ReasonCase{std::make_error_code(std::errc::too_many_files_open_in_system),
                   "открыто слишком много файлов"},
        ReasonCase{std::make_error_code(std::errc::filename_too_long), "слишком длинное имя"},
        ReasonCase{std::make_error_code(std::errc::read_only_file_system),
                   "диск доступен только для чтения"},
        ReasonCase{std::make_error_code(std::errc::file_too_large),
                   "превышен допустимый размер файла"},
        ReasonCase{std::make_error_code(std::errc::device_or_resource_busy),
                   "файл или устройство заняты"},
        ReasonCase{std::make_error_code(std::errc::text_file_busy),
                   "файл занят: он сейчас выполняется"},
        ReasonCase{std::make_error_code(std::errc::invalid_argument), "недопустимое имя файла"},
        ReasonCase{std::make_error_code(std::errc::bad_file_descriptor), "файл не открыт"},
        ReasonCase{std::make_error_code(std::errc::broken_pipe),
                   "читающая сторона канала закрыта"}));

#ifdef _WIN32
TEST(texts, sharing_violation) {
  EXPECT_EQ(text::reason(std::error_code(32, std::system_category())),  // ERROR_SHARING_VIOLATION
            "файл занят другой программой");
}
#endif

TEST(texts, other_causes_keep_the_system_text) {
  auto code = std::make_error_code(std::errc::connection_refused);
  EXPECT_EQ(text::reason(code), code.message());
}

}  // namespace
}  // namespace vostrel
