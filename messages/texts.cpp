#include "messages/texts.h"

#include "conversion/format.h"
#include "messages/texts_private.h"
#include "platform/run_error.h"
#include "unicode/utf.h"

namespace vostrel::text {
namespace {

constexpr std::string_view kBlocksDone = "Обработано блоков: ";
constexpr std::string_view kReadInPart = "Прочитан не полностью: ";

// The form of the word that agrees with n.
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

}  // namespace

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
      return "Не прочитан ни один файл: 800.fil не записан";
    case RunStatus::outputNotReplaced:
      return "Не удалось заменить файл 800.fil";
    case RunStatus::outputNotDurable:
      return "Файл 800.fil заменён, но запись не подтверждена";
    case RunStatus::outputReadsBackWrong:
      return "Файл 800.fil записан, но читается с диска неверно";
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
      {std::errc::not_a_directory, "это не папка"},
      {std::errc::filename_too_long, "слишком длинное имя"},
      {std::errc::too_many_symbolic_link_levels, "слишком много символических ссылок"},
      {std::errc::no_such_device_or_address, "устройство не подключено"},
      {std::errc::no_such_device, "устройство не подключено"},
      {std::errc::too_many_files_open, "открыто слишком много файлов"},
      {std::errc::too_many_files_open_in_system, "открыто слишком много файлов"},
      {std::errc::file_too_large, "превышен допустимый размер файла"},
      {std::errc::device_or_resource_busy, "файл или устройство заняты"},
      {std::errc::text_file_busy, "файл занят: он сейчас выполняется"},
      {std::errc::invalid_argument, "система отвергла эту операцию с файлом"},
      {std::errc::bad_file_descriptor, "файл не открыт"},
      {std::errc::broken_pipe, "читающая сторона канала закрыта"},
      {std::errc::file_exists, "файл уже существует"},
      {std::errc::cross_device_link, "файл на другом диске"},
      {std::errc::no_lock_available, "файловая система этой папки не умеет запирать файлы"},
      {ours(RunError::sourceIsOutput), "это сам файл 800.fil"},
      {ours(RunError::outputLinksToSource), "ссылка 800.fil указывает на один из АМА-файлов"},
      {ours(RunError::outputNamedOtherwise), "800.fil — тот же файл под другим именем"},
      {ours(RunError::sourceIsLock), "это файл блокировки самой обработки"},
      {ours(RunError::outputTooLarge), "он превысил бы 2 ГБ"},
      {ours(RunError::sourceTooLarge), "записи одного файла заняли бы больше 2 ГБ"},
      {ours(RunError::outputNotRegular), "это не обычный файл"},
      {ours(RunError::outputLocked), "его сейчас записывает другая копия программы"},
      {ours(RunError::outputChanged), "файл 800.fil изменила другая программа во время записи"},
      {ours(RunError::outputLinkOfOtherUser), "это символическая ссылка другого пользователя"},
      {ours(RunError::lockNotRegular),
       "вместо файла блокировки .vostrel-800.lock лежит {kind} пользователя {user}"},
      {ours(RunError::lockNotReadable),
       "файл блокировки .vostrel-800.lock оставлен пользователем {user} и закрыт для чтения"},
      {ours(RunError::lockHeldByOther),
       "файл блокировки .vostrel-800.lock пользователя {user} заперла другая программа, не эта"},
      {ours(RunError::outputOfOtherOwner),
       "файл 800.fil принадлежит пользователю {user}, а в этой папке заменить его может только "
       "владелец"},
      {ours(RunError::outputGroupNotKept),
       "не удастся сохранить группу {group} файла 800.fil: вы не входите в неё"},
      {ours(RunError::sourceNotRereadable),
       "это канал или устройство, а их нельзя прочитать второй раз"},
      {ours(RunError::sourceChanged), "файл изменился во время чтения"},
      {ours(RunError::sourceIsDevice), "это не файл, а устройство"},
      {ours(RunError::readBackDiffers), "прочитанные блоки отличаются от записанных"},
      {ours(RunError::heldByAnotherProgram), "файл занят другой программой"},
      {ours(RunError::invalidName), "недопустимое имя файла"},
      {ours(RunError::outputReadOnly), "файл 800.fil защищён от записи"},
      {ours(RunError::outputNotWritable), "писать в файл 800.fil вам нельзя"},
      {ours(RunError::folderNotWritable), "писать в эту папку вам нельзя"},
      {ours(RunError::outputRemoved), "файл 800.fil удалила другая программа во время записи"},
      {ours(RunError::noMatch), "нет файлов по этому шаблону"},
      {ours(RunError::noSuchFolder), "нет такой папки"},
  };
  return kReasons;
}

namespace {

std::string_view kindWord(Obstacle::Kind kind) {
  switch (kind) {
    case Obstacle::Kind::file:
      return "файл";
    case Obstacle::Kind::symbolicLink:
      return "символическая ссылка";
    case Obstacle::Kind::hardLink:
      return "жёсткая ссылка на другой файл";
    case Obstacle::Kind::pipe:
      return "именованный канал";
    case Obstacle::Kind::folder:
      return "папка";
    case Obstacle::Kind::other:
      break;
  }
  return "не обычный файл";
}

void fill(std::string& text, std::string_view mark, const std::string& value) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
}

std::string named(std::string_view text, const std::optional<Obstacle>& whose) {
  std::string filled(text);
  if (!whose) return filled;
  fill(filled, "{user}", userName(whose->user));
  fill(filled, "{group}", groupName(whose->group));
  fill(filled, "{kind}", std::string(kindWord(whose->kind)));
  return filled;
}

}  // namespace

const Reason* knownReason(std::error_code ec) {
  // The system's own number for one of our reasons (std::filesystem gives them).
  ec = ourReason(ec);
  for (const auto& known : reasons()) {
    if (ec == known.cause) return &known;
  }
  return nullptr;
}

std::string reason(std::error_code ec, const std::optional<Obstacle>& whose) {
  if (const Reason* known = knownReason(ec)) return named(known->text, whose);
  // The system's own text may be English: the number says as much to whoever helps.
  return "системная ошибка " + std::to_string(ourReason(ec).value());
}

namespace {

// The text with its first letter a capital.
std::string capitalized(std::string text) {
  auto first = utf::decodeUtf8(text, 0);
  if (!first) return text;
  char32_t c = first->first;
  if ((c >= 'a' && c <= 'z') || (c >= 0x0430 && c <= 0x044F)) c -= 0x20;
  if (c == 0x0451) c = 0x0401;  // ё
  std::string capital;
  utf::appendUtf8(capital, c);
  return capital + text.substr(first->second);
}

}  // namespace

std::string hint(std::error_code ec) { return capitalized(reason(ec)); }

std::string_view notTakenPrefix(const SourceNotTaken& file) {
  switch (file.kind) {
    case NotTakenKind::notRead:
      break;
    case NotTakenKind::readInPart:
      return kReadInPart;
    case NotTakenKind::skipped:
      return kSkipped;
  }
  return kNotRead;
}

std::string partRecords(const SourceNotTaken& file) {
  const auto end = static_cast<std::int64_t>(kLeadingPartSize) +
                   file.records * static_cast<std::int64_t>(kRecordSize);
  return "в 800.fil вошли только его первые записи, до байта " + std::to_string(end) +
         " (записей: " + std::to_string(file.records) + ")";
}

std::string notTakenReason(const SourceNotTaken& file) {
  std::string text = reason(file.reason);
  if (file.kind != NotTakenKind::readInPart) return text;
  text += "; " + partRecords(file) + ". ";
  text += file.reason == RunError::sourceChanged
              ? "Дождитесь, пока файл будет записан целиком, и обработайте все файлы снова."
              : "Устраните причину и обработайте все файлы снова.";
  return text;
}

std::string notTakenHint(const SourceNotTaken& file) { return capitalized(notTakenReason(file)); }

bool lockSquatted(std::error_code reason) {
  return reason == RunError::lockNotRegular || reason == RunError::lockNotReadable ||
         reason == RunError::lockHeldByOther;
}

bool writingRefused(std::error_code reason) {
  return reason == RunError::outputNotWritable || reason == RunError::folderNotWritable ||
         reason == std::errc::permission_denied || reason == std::errc::operation_not_permitted ||
         reason == std::errc::read_only_file_system;
}

namespace {

std::string_view notCreatedAdvice(std::error_code reason) {
  if (reason == RunError::outputLocked) {
    return "Дождитесь, пока она закончит, и запустите снова; прежний 800.fil не тронут";
  }
  // Something that is no file stands at the name: there was no earlier 800.fil to keep.
  if (reason == std::errc::is_a_directory) {
    return "Переименуйте или перенесите эту папку и запустите снова";
  }
  if (reason == RunError::outputNotRegular) {
    return "Под именем 800.fil стоит канал или устройство: переименуйте или удалите его и "
           "запустите снова";
  }
  if (reason == RunError::outputReadOnly) {
    return "Снимите с файла 800.fil защиту от записи или обработайте файлы в другой папке; "
           "прежний 800.fil не тронут";
  }
  if (writingRefused(reason)) {
    return "Скопируйте файлы в свою папку и обработайте их там; прежний 800.fil не тронут";
  }
  if (reason == std::errc::no_lock_available) {
    return "Скопируйте файлы в папку на своём диске и обработайте их там; прежний 800.fil "
           "не тронут";
  }
  if (lockSquatted(reason)) {
    return "Попросите этого пользователя или владельца папки убрать .vostrel-800.lock; "
           "прежний 800.fil не тронут";
  }
  if (reason == RunError::outputGroupNotKept) {
    return "Попросите включить вас в эту группу или обработайте файлы в своей папке; прежний "
           "800.fil не тронут";
  }
  return "Прежний 800.fil не тронут";
}

}  // namespace

std::string_view advice(RunStatus status, std::error_code reason) {
  switch (status) {
    case RunStatus::outputNotCreated:
      return notCreatedAdvice(reason);
    case RunStatus::outputFailed:
      return reason == std::errc::no_space_on_device
                 ? "Освободите место на диске и запустите снова; прежний 800.fil не тронут"
                 : "Прежний 800.fil не тронут";
    case RunStatus::outputTooLarge:
      return reason == RunError::sourceTooLarge
                 ? "Меньше файлов указать нельзя, а разделить файл программа не может: "
                   "проверьте, АМА-файл ли это (vostrel-cli inspect); прежний 800.fil не тронут"
                 : "Разложите файлы по нескольким папкам и обработайте каждую папку отдельно "
                   "(merge -C ПАПКА), чтобы у каждой был свой 800.fil; прежний 800.fil не тронут";
    case RunStatus::outputNotReplaced:
      if (reason == RunError::outputRemoved) {
        return "Прежнего 800.fil больше нет, а новый не записан: запустите обработку снова";
      }
      if (reason == RunError::outputOfOtherOwner) {
        return "Попросите владельца заменить или удалить 800.fil, или обработайте файлы в своей "
               "папке; прежний 800.fil не тронут";
      }
      return "Прежний 800.fil не тронут; если его держит другая программа, закройте её и "
             "запустите снова";
    case RunStatus::nothingRead:
      return "Проверьте имена файлов; прежний 800.fil, если он был, не тронут";
    case RunStatus::outputNotDurable:
      return "Новый 800.fil уже на месте, но может не пережить сбой питания: запустите "
             "обработку снова, чтобы он точно был на диске";
    case RunStatus::outputReadsBackWrong:
      return "Не передавайте этот 800.fil на тарификацию: проверьте диск и обработайте "
             "файлы снова";
    case RunStatus::completed:
      break;
  }
  return {};
}

}  // namespace vostrel::text
