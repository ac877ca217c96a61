#include "messages/texts.h"

#include <array>
#include <utility>

#include "conversion/run_error.h"

namespace vostrel::text {

std::string resultLine(std::int32_t blockCount) {
  return std::string(kBlocksDone) + std::to_string(blockCount);
}

std::string_view failureLine(RunStatus status) {
  switch (status) {
    case RunStatus::outputNotCreated:
      return "Не удалось создать файл 800.fil";
    case RunStatus::outputFailed:
      return "Ошибка записи файла 800.fil";
    case RunStatus::outputTooLarge:
      return "Слишком много данных для файла 800.fil";
    case RunStatus::nothingRead:
      return "Не прочитан ни один файл: 800.fil не изменён";
    case RunStatus::outputNotReplaced:
      return "Не удалось заменить файл 800.fil";
    case RunStatus::completed:
      break;
  }
  return {};
}

std::string reason(std::error_code ec) {
  static const std::array<std::pair<std::error_condition, std::string_view>, 22> kReasons = {{
      {std::errc::no_such_file_or_directory, "нет такого файла или папки"},
      {std::errc::permission_denied, "доступ запрещён"},
      {std::errc::operation_not_permitted, "доступ запрещён"},
      {std::errc::is_a_directory, "это папка"},
      {std::errc::no_space_on_device, "диск заполнен"},
      {std::errc::read_only_file_system, "диск доступен только для чтения"},
      {std::errc::io_error, "ошибка ввода-вывода"},
      {std::errc::not_a_directory, "в пути есть файл вместо папки"},
      {std::errc::filename_too_long, "слишком длинное имя"},
      {std::errc::too_many_symbolic_link_levels, "слишком много символических ссылок"},
      {std::errc::no_such_device_or_address, "устройство не подключено"},
      {std::errc::no_such_device, "устройство не подключено"},
      {std::errc::too_many_files_open, "открыто слишком много файлов"},
      {std::errc::too_many_files_open_in_system, "открыто слишком много файлов"},
      {std::errc::file_too_large, "превышен допустимый размер файла"},
      {std::errc::device_or_resource_busy, "файл или устройство заняты"},
      {std::errc::text_file_busy, "файл занят: он сейчас выполняется"},
      {std::errc::invalid_argument, "недопустимое имя файла"},
      {std::errc::bad_file_descriptor, "файл не открыт"},
      {std::errc::broken_pipe, "читающая сторона канала закрыта"},
      {std::errc::file_exists, "файл уже существует"},
      {std::errc::cross_device_link, "файл на другом диске"},
  }};
#ifdef _WIN32
  // ERROR_SHARING_VIOLATION and ERROR_LOCK_VIOLATION, before the busy device they count as.
  if (ec.category() == std::system_category() && (ec.value() == 32 || ec.value() == 33)) {
    return "файл занят другой программой";
  }
#endif
  for (const auto& [condition, text] : kReasons) {
    if (ec == condition) return std::string(text);
  }
  if (ec == RunError::sourceIsOutput) return "это создаваемый файл 800.fil";
  if (ec == RunError::outputTooLarge) return "файл 800.fil превысил бы 2 ГиБ";
  if (ec == RunError::outputNotRegular) return "это не обычный файл";
  if (ec == RunError::outputLocked) return "файл 800.fil сейчас записывает другой запуск";
  return ec.message();
}

}  // namespace vostrel::text
