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
      {ours(RunError::sourceIsOutput), "это создаваемый файл 800.fil"},
      {ours(RunError::outputTooLarge), "файл 800.fil превысил бы 2 ГиБ"},
      {ours(RunError::outputNotRegular), "это не обычный файл"},
      {ours(RunError::sourceNotRereadable), "это не обычный файл, его нельзя перечитать"},
      {ours(RunError::sourceChanged), "файл изменился во время чтения"},
  };
  return kReasons;
}

std::string reason(std::error_code ec) {
  for (const auto& [cause, text] : reasons()) {
    if (ec == cause) return std::string(text);
  }
  return ec.message();
}

std::string utf8(const std::filesystem::path& path) {
  auto text = path.u8string();
  return {text.begin(), text.end()};
}

std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace vostrel::text
