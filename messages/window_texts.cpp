/*
 * Turns the result of a run into the Russian text of the window's message boxes. A completed run
 * can yield a notice and any other status a failure text, and each of the two entry points returns
 * an empty string for the other's case, so both can be asked about the same result. A failure text
 * joins what failed, the cause and a next step, which comes from a chain of tests where the first
 * match wins. The notice is put together from independent parts. Nothing is kept between calls.
 */
#include "messages/window_texts.h"

#include <algorithm>

#include "messages/report_texts.h"
#include "messages/texts.h"
#include "messages/texts_private.h"
#include "platform/run_error.h"

namespace vostrel::text {
namespace {

// The same condition comes under two codes, the program's own and the system's, and both lead to
// one step.
bool isBusy(std::error_code ec) {
  return ec == RunError::heldByAnotherProgram || ec == std::errc::device_or_resource_busy;
}

// The steps for the causes that the ones above leave: each its own, never a catch-all.
std::string_view otherStep(std::error_code ec) {
  if (ec == std::errc::io_error) {
    return "Диск или сетевая папка дали сбой: проверьте их и повторите.";
  }
  if (ec == RunError::outputChanged) {
    return "Закройте программу, которая меняет файл 800.fil, и повторите.";
  }
  if (ec == RunError::outputLinkOfOtherUser) {
    return "Попросите владельца ссылки 800.fil убрать её или скопируйте файлы в свою папку и "
           "выберите их там.";
  }
  if (ec == RunError::outputLinksToSource || ec == RunError::outputNamedOtherwise) {
    return "Уберите ссылку 800.fil, которая ведёт к одному из выбранных файлов, или выберите "
           "файлы в другой папке.";
  }
  // reason() gives such a cause as a bare number, so the step asks the user to pass that number
  // on. An ec of zero has no number to pass on and goes to the last text.
  if (ec && !knownReason(ec)) {
    return "Повторите. Если ошибка останется, сообщите её номер тому, кто помогает вам с "
           "программой.";
  }
  return "Повторите обработку; если ошибка останется, скопируйте файлы в свою папку и "
         "выберите их там.";
}

// What the user can do about the failure; the earlier 800.fil is left as it was.
std::string_view nextStep(const RunResult& result) {
  // The order of the tests matters: three statuses are settled before the cause is looked at, and
  // otherStep gets what no test here has claimed.
  std::error_code ec = result.reason;
  if (result.status == RunStatus::nothingRead) {
    return "Проверьте имена файлов: причина указана в подсказке к каждой строке списка.";
  }
  if (result.status == RunStatus::outputReadsBackWrong) {
    return "Не передавайте этот файл 800.fil на тарификацию: проверьте диск и обработайте "
           "файлы снова.";
  }
  // Here the new file has already replaced the old one and just its sync is unconfirmed, so the
  // step is to run again, not to repair anything.
  if (result.status == RunStatus::outputNotDurable) {
    return "Новый файл 800.fil уже на месте. Чтобы он точно был на диске, выберите файлы "
           "и обработайте их снова.";
  }
  // AtomicFile reports this when the file it judged at the start is gone before the replacement:
  // neither the old file nor a new one is there.
  if (ec == RunError::outputRemoved) {
    return "Прежнего файла 800.fil больше нет, а новый не записан: выберите файлы и "
           "обработайте их снова.";
  }
  if (ec == RunError::outputLocked) {
    return "Дождитесь, пока другая копия программы закончит, и повторите.";
  }
  if (ec == RunError::outputOfOtherOwner) {
    return "Попросите владельца заменить или удалить 800.fil, или скопируйте файлы в свою "
           "папку и выберите их там.";
  }
  // "This group" points back to the reason printed above the step, where windowFailure has the
  // obstacle's names filled in.
  if (ec == RunError::outputGroupNotKept) {
    return "Попросите включить вас в эту группу или скопируйте файлы в свою папку и выберите "
           "их там.";
  }
  if (lockSquatted(ec)) {
    return "Попросите этого пользователя или владельца папки убрать .vostrel-800.lock.";
  }
  if (ec == std::errc::no_lock_available) {
    return "Скопируйте файлы в папку на своём диске и выберите их там.";
  }
  if (ec == std::errc::no_space_on_device || ec == std::errc::file_too_large) {
    return "Освободите место на диске и повторите.";
  }
  // The code does not tell which path is a folder; together with outputNotCreated it is taken to
  // be the output's name.
  if (result.status == RunStatus::outputNotCreated && ec == std::errc::is_a_directory) {
    return "Под именем 800.fil в этой папке стоит папка: переименуйте или перенесите её и "
           "повторите.";
  }
  if (ec == RunError::outputNotRegular) {
    return "Под именем 800.fil стоит канал или устройство: переименуйте или удалите его и "
           "повторите.";
  }
  // No write bit is set on the file, so lifting the protection can help, unlike the refusals
  // below, where the files have to move to another folder.
  if (ec == RunError::outputReadOnly) {
    return "Снимите с файла 800.fil защиту от записи или скопируйте файлы в другую папку и "
           "выберите их там.";
  }
  if (writingRefused(ec)) {
    return "Скопируйте файлы в свою папку и выберите их там.";
  }
  // Tested ahead of outputTooLarge: spreading files over several folders does not help when a
  // single file is too large.
  if (ec == RunError::sourceTooLarge) {
    return "Меньше файлов выбрать нельзя, а разделить файл программа не может. Проверьте, "
           "АМА-файл ли это.";
  }
  if (result.status == RunStatus::outputTooLarge) {
    // Each run replaces the 800.fil of its folder: parts run in one folder would replace
    // one another.
    return "Разложите АМА-файлы по нескольким папкам и обработайте каждую папку отдельно: "
           "в каждой получится свой файл 800.fil.";
  }
  if (isBusy(ec)) return "Закройте программу, которая держит файл 800.fil, и повторите.";
  return otherStep(ec);
}

// The files not read whole, the first few by name, and what to do about them. A file
// skipped is no failure: the rows of the list name it.
std::string unreadNotice(const NotTakenList& notTaken, const PathText& pathText) {
  const std::size_t unread = unreadCount(notTaken);
  std::string message = "Файл 800.fil записан, но не все файлы прочитаны целиком (таких файлов: " +
                        std::to_string(unread) + ").\n\n";
  // One changed source is enough to turn the closing advice from removing the causes to waiting
  // until the files are fully written.
  bool changed = false;
  std::size_t named = 0;
  for (const SourceNotTaken& file : notTaken) {
    if (!file.unread()) continue;
    // Stands before the limit on names, so a changed file past the fifth still decides the closing
    // advice.
    changed = changed || file.reason == RunError::sourceChanged;
    if (named++ >= kNoticeFiles) continue;
    message += std::string(notTakenPrefix(file)) + pathText(file.path) + ": " + reason(file.reason);
    if (file.kind == NotTakenKind::readInPart) message += "; " + partRecords(file);
    message += ".\n";
  }
  // With 7 unread files five are named and this line says 2 more; with exactly 5 it is left out.
  // The subtraction relies on unreadCount counting the same files as the loop above.
  if (unread > kNoticeFiles) {
    message += "…и ещё файлов: " + std::to_string(unread - kNoticeFiles) + ".\n";
  }
  message += "\nВ 800.fil вошли записи остальных файлов. ";
  message += changed ? "Дождитесь, пока файлы будут записаны целиком, и обработайте все файлы "
                       "снова, прежде чем отдавать 800.fil на тарификацию."
                     : "Устраните причины и обработайте все файлы снова, прежде чем отдавать "
                       "800.fil на тарификацию.";
  return message;
}

// A file of the list, with its place when the list names it more than once.
std::string fileInList(const PathList& paths, std::size_t place, const PathText& pathText) {
  // windowNotice may be called without a list, and then no place is valid: the name stays empty
  // instead of reading past the end.
  if (place >= paths.size()) return {};
  // For the list a, b, a the place 2 gives a count of 2, so inFile is told that the name alone
  // does not settle which entry is meant.
  const bool twice = std::count(paths.begin(), paths.end(), paths[place]) > 1;
  return inFile(pathText(paths[place]), place, twice);
}

// The totals cover all repeats, but just the first range is spelled out, with the file that
// repeats and the file of the original. Both are given as places in paths, so paths must be the
// list of that same run.
std::string repeatsPart(const RunRepeats& repeats, const PathList& paths,
                        const PathText& pathText) {
  const RepeatRun& run = repeats.first;
  const std::string range = repeatLine(run, fileInList(paths, run.first.file, pathText),
                                       fileInList(paths, run.original.file, pathText));
  return repeatsNotice(repeats.repeated, repeats.records, range);
}

// Why the desktop's opener did not show the guide.
std::string openerFailure(const OpenResult& result) {
  using Outcome = OpenResult::Outcome;
  switch (result.outcome) {
    case Outcome::opened:
      return {};
    case Outcome::noOpener:
      return "не запускается программа xdg-open из пакета xdg-utils, которой рабочий стол "
             "открывает файлы: " + reason(result.error);
    case Outcome::noViewer:
      return "на компьютере нет программы для просмотра текстовых файлов";
    // Leaves the switch for the lines below, which prefer an error code and fall back on the exit
    // status of xdg-open when there is none.
    case Outcome::failed:
      break;
  }
  if (result.error) return reason(result.error);
  return "программа xdg-open завершилась с кодом " + std::to_string(result.status);
}

}  // namespace

std::string windowNotice(const RunResult& result, const PathText& pathText, const PathList& paths,
                         const RunRepeats& repeats) {
  if (result.status != RunStatus::completed) return {};
  std::string message;
  // The blank line goes between parts, never before the first, so any combination of the three
  // reads well: unread files and repeats without the middle part still stand one blank line apart.
  auto add = [&](const std::string& part) {
    if (!message.empty()) message += "\n\n";
    message += part;
  };
  if (unreadCount(result.notTaken) > 0) add(unreadNotice(result.notTaken, pathText));
  if (result.records == 0) add(std::string(kNoRecords) + ".");
  if (repeats.repeated > 0) add(repeatsPart(repeats, paths, pathText));
  return message;
}

std::string guideMissing(std::string_view guide) {
  return "Руководство не найдено: нет файла " + std::string(guide) +
         ".\n\nУстановите программу заново.";
}

// Meant for an outcome other than opened, for which openerFailure returns nothing and the colon
// would be left without a reason.
std::string guideNotOpened(std::string_view guide, const OpenResult& result) {
  return "Руководство не открылось: " + openerFailure(result) + ".\n\nОткройте файл " +
         std::string(guide) + " в любом текстовом редакторе.";
}

std::string windowFailure(const RunResult& result) {
  if (result.status == RunStatus::completed) return {};
  std::string message(failureLine(result.status));
  // Without an error code the failure line stands alone, with no colon. The obstacle supplies the
  // user and group that the reason may name.
  if (result.reason) message += ": " + reason(result.reason, result.obstacle);
  message += ".\n\n";
  message += nextStep(result);
  // The failure line of a run that read nothing says so already; a run that could not
  // confirm its sync has replaced the earlier file.
  // Where no file stands at the name, there was no earlier one to keep.
  const bool noFileThere = result.status == RunStatus::outputNotCreated &&
                           (result.reason == std::errc::is_a_directory ||
                            result.reason == RunError::outputNotRegular);
  const bool gone = result.reason == RunError::outputRemoved;
  // The closing assurance is left out wherever it would be false or contradict the step above it,
  // as with outputReadsBackWrong, whose step warns against using the 800.fil in place. A new
  // status or cause that touches the old file has to be excluded here too.
  if (result.status != RunStatus::nothingRead && result.status != RunStatus::outputNotDurable &&
      result.status != RunStatus::outputReadsBackWrong && !noFileThere && !gone) {
    message += "\nПрежний файл 800.fil, если он был, не тронут.";
  }
  return message;
}

// Both arguments are strings, and the text shows them in the reverse order, folder first: swapping
// them would still compile.
std::string missingFile(const std::string& name, const std::string& folder) {
  return "В папке «" + folder + "» нет файла «" + name + "».\nПроверьте имя файла и повторите.";
}

}  // namespace vostrel::text
