#include "messages/texts.h"

#include "conversion/run_error.h"

namespace vostrel::text {

std::string_view agree(std::int64_t n, const Plural& forms) {
  std::uint64_t magnitude =
      n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  auto lastTwo = magnitude % 100;
  auto last = magnitude % 10;
  if (lastTwo >= 11 && lastTwo <= 14) return forms.many;
  if (last == 1) return forms.one;
  if (last >= 2 && last <= 4) return forms.few;
  return forms.many;
}

std::string count(std::int64_t n, const Plural& forms) {
  return std::to_string(n) + ' ' + std::string(agree(n, forms));
}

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

std::span<const Reason> reasons() {
  auto ours = [](RunError e) {
    return std::error_condition(static_cast<int>(e), runErrorCategory());
  };
  static const Reason kReasons[] = {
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
      {ours(RunError::sourceIsOutput), "это создаваемый файл 800.fil"},
      {ours(RunError::outputTooLarge), "файл 800.fil превысил бы 2 ГиБ"},
      {ours(RunError::outputNotRegular), "это не обычный файл"},
      {ours(RunError::outputLocked), "файл 800.fil сейчас записывает другой запуск"},
      {ours(RunError::sourceNotRereadable), "это не обычный файл, его нельзя перечитать"},
      {ours(RunError::sourceChanged), "файл изменился во время чтения"},
      {ours(RunError::sourceIsDevice), "это не файл, а устройство"},
  };
  return kReasons;
}

std::string reason(std::error_code ec) {
#ifdef _WIN32
  // ERROR_SHARING_VIOLATION and ERROR_LOCK_VIOLATION, before the busy device they count as.
  if (ec.category() == std::system_category() && (ec.value() == 32 || ec.value() == 33)) {
    return "файл занят другой программой";
  }
#endif
  for (const auto& [cause, text] : reasons()) {
    if (ec == cause) return std::string(text);
  }
  return ec.message();
}

}  // namespace vostrel::text
