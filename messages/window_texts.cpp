#include "messages/window_texts.h"

#include "conversion/run_error.h"
#include "messages/texts.h"

namespace vostrel::text {
namespace {

bool isBusy(std::error_code ec) {
  return heldByAnotherProgram(ec) || ec == std::errc::device_or_resource_busy;
}

// What the user can do about the failure; the earlier 800.fil is left as it was.
std::string_view nextStep(const RunResult& result) {
  std::error_code ec = result.reason;
  if (result.status == RunStatus::nothingRead) {
    return "Проверьте имена файлов: причина указана в подсказке к каждой строке списка.";
  }
  if (result.status == RunStatus::outputNotDurable) {
    return "Новый файл 800.fil уже на месте. Чтобы он точно был на диске, выберите файлы "
           "и обработайте их снова.";
  }
  if (ec == RunError::outputLocked) {
    return "Дождитесь, пока другая копия программы закончит, и повторите.";
  }
  if (ec == std::errc::no_space_on_device || ec == std::errc::file_too_large) {
    return "Освободите место на диске и повторите.";
  }
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
      ec == std::errc::read_only_file_system) {
    return "Снимите с файла 800.fil защиту от записи или скопируйте файлы в свою папку "
           "и выберите их там.";
  }
  if (isBusy(ec)) return "Закройте программу, которая держит файл 800.fil, и повторите.";
  if (result.status == RunStatus::outputTooLarge) return "Выберите меньше файлов за один раз.";
  return "Проверьте папку с файлами и повторите.";
}

}  // namespace

std::string windowFailure(const RunResult& result) {
  if (result.status == RunStatus::completed) return {};
  std::string message(failureLine(result.status));
  if (result.reason) message += ": " + reason(result.reason);
  message += ".\n\n";
  message += nextStep(result);
  // The failure line of a run that read nothing says so already; a run that could not
  // confirm its sync has replaced the earlier file.
  if (result.status != RunStatus::nothingRead && result.status != RunStatus::outputNotDurable) {
    message += "\nПрежний файл 800.fil, если он был, не изменён.";
  }
  return message;
}

}  // namespace vostrel::text
