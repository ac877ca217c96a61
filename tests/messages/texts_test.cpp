#include "messages/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "messages/texts_private.h"
#include "messages/window_texts.h"
#include "platform/run_error.h"
#include "unicode/utf.h"

namespace vostrel {
namespace {

TEST(texts, failure_lines_say_why_there_is_no_count) {
  EXPECT_EQ(text::failureLine(RunStatus::outputNotCreated), "Не удалось создать файл 800.fil");
  EXPECT_EQ(text::failureLine(RunStatus::outputFailed), "Ошибка записи файла 800.fil");
  EXPECT_EQ(text::failureLine(RunStatus::outputTooLarge), "Слишком много данных для файла 800.fil");
  EXPECT_EQ(text::failureLine(RunStatus::nothingRead),
            "Не прочитан ни один файл: 800.fil не записан");
  EXPECT_EQ(text::failureLine(RunStatus::outputNotReplaced), "Не удалось заменить файл 800.fil");
  EXPECT_EQ(text::failureLine(RunStatus::outputNotDurable),
            "Файл 800.fil заменён, но запись не подтверждена");
  EXPECT_EQ(text::failureLine(RunStatus::outputReadsBackWrong),
            "Файл 800.fil записан, но читается с диска неверно");
  EXPECT_EQ(text::resultLine(1234), "Обработано блоков: 1234");
}

struct PluralCase {
  std::int64_t n;
  const char* bytes;    // "N байт", as a count of what there is
  const char* bytesOf;  // after "из"
};

class texts_plural : public ::testing::TestWithParam<PluralCase> {};

TEST_P(texts_plural, numbers_agree_with_their_word) {
  EXPECT_EQ(text::count(GetParam().n, text::kBytes), GetParam().bytes);
  EXPECT_EQ(text::count(GetParam().n, text::kBytesOf), GetParam().bytesOf);
}

// 11 to 14 take the many form whatever their last digit, also past a hundred.
INSTANTIATE_TEST_SUITE_P(
    table, texts_plural,
    ::testing::Values(PluralCase{0, "0 байт", "0 байт"}, PluralCase{1, "1 байт", "1 байта"},
                      PluralCase{2, "2 байта", "2 байт"}, PluralCase{4, "4 байта", "4 байт"},
                      PluralCase{5, "5 байт", "5 байт"}, PluralCase{11, "11 байт", "11 байт"},
                      PluralCase{12, "12 байт", "12 байт"}, PluralCase{14, "14 байт", "14 байт"},
                      PluralCase{21, "21 байт", "21 байта"}, PluralCase{22, "22 байта", "22 байт"},
                      PluralCase{61, "61 байт", "61 байта"},
                      PluralCase{101, "101 байт", "101 байта"},
                      PluralCase{111, "111 байт", "111 байт"},
                      PluralCase{112, "112 байт", "112 байт"},
                      PluralCase{1'000'001, "1000001 байт", "1000001 байта"},
                      PluralCase{-3, "-3 байта", "-3 байт"}));

// Each status has a line of its own: the result line for a completed run, a failure line
// for the others. The count beside the enum keeps up with it, so a new status is here.
TEST(texts, every_status_has_its_own_line) {
  std::set<std::string> seen;
  for (int value = 0; value < kRunStatusCount; ++value) {
    const auto status = static_cast<RunStatus>(value);
    const std::string line = status == RunStatus::completed
                                 ? text::resultLine(1)
                                 : std::string(text::failureLine(status));
    EXPECT_FALSE(line.empty()) << "status " << value;
    EXPECT_TRUE(seen.insert(line).second) << "status " << value << " shares " << line;
  }
  EXPECT_TRUE(text::failureLine(RunStatus::completed).empty());
  EXPECT_TRUE(text::failureLine(static_cast<RunStatus>(kRunStatusCount)).empty())
      << "a status past kRunStatusCount has a line: the count is behind the enum";
}

// Each reason of ours has a Russian text of its own, not the category's English one.
TEST(texts, every_run_error_has_its_own_reason) {
  std::set<std::string> seen;
  for (int value = 1; value <= kRunErrorCount; ++value) {
    const std::error_code code = static_cast<RunError>(value);
    const std::string reason = text::reason(code);
    EXPECT_FALSE(reason.empty()) << code.message();
    EXPECT_NE(reason, code.message()) << "no Russian text";
    EXPECT_TRUE(seen.insert(reason).second) << code.message() << " shares " << reason;
  }
  const std::error_code past(kRunErrorCount + 1, runErrorCategory());
  const std::error_code none(0, runErrorCategory());
  EXPECT_EQ(past.message(), none.message())
      << "a reason past kRunErrorCount is known: the count is behind the enum";
}

// The system's own codes reach us too, from std::filesystem.
#ifdef _WIN32
const std::error_code kSystemDiskFull(112, std::system_category());  // ERROR_DISK_FULL
#else
const std::error_code kSystemDiskFull(ENOSPC, std::system_category());
#endif

struct ReasonCase {
  const char* name;
  std::error_code code;
  const char* text;
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

std::error_code generic(std::errc e) { return std::make_error_code(e); }

const std::vector<ReasonCase>& reasonCases() {
  static const std::vector<ReasonCase> kCases = {
      {"no_such_file", generic(std::errc::no_such_file_or_directory), "нет такого файла или папки"},
      {"permission_denied", generic(std::errc::permission_denied), "доступ запрещён"},
      {"not_permitted", generic(std::errc::operation_not_permitted), "доступ запрещён"},
      {"is_a_folder", generic(std::errc::is_a_directory), "это папка"},
      {"disk_full", generic(std::errc::no_space_on_device), "диск заполнен"},
      {"system_disk_full", kSystemDiskFull, "диск заполнен"},
      {"read_only", generic(std::errc::read_only_file_system), "диск доступен только для чтения"},
      {"io_error", generic(std::errc::io_error), "ошибка ввода-вывода"},
      {"not_a_folder", generic(std::errc::not_a_directory), "это не папка"},
      {"name_too_long", generic(std::errc::filename_too_long), "слишком длинное имя"},
      {"link_loop", generic(std::errc::too_many_symbolic_link_levels),
       "слишком много символических ссылок"},
      {"no_device_or_address", generic(std::errc::no_such_device_or_address),
       "устройство не подключено"},
      {"no_device", generic(std::errc::no_such_device), "устройство не подключено"},
      {"too_many_open", generic(std::errc::too_many_files_open), "открыто слишком много файлов"},
      {"too_many_open_in_system", generic(std::errc::too_many_files_open_in_system),
       "открыто слишком много файлов"},
      {"file_too_large", generic(std::errc::file_too_large), "превышен допустимый размер файла"},
      {"busy", generic(std::errc::device_or_resource_busy), "файл или устройство заняты"},
      {"text_busy", generic(std::errc::text_file_busy), "файл занят: он сейчас выполняется"},
      {"invalid_argument", generic(std::errc::invalid_argument),
       "система отвергла эту операцию с файлом"},
      {"bad_descriptor", generic(std::errc::bad_file_descriptor), "файл не открыт"},
      {"broken_pipe", generic(std::errc::broken_pipe), "читающая сторона канала закрыта"},
      {"exists", generic(std::errc::file_exists), "файл уже существует"},
      {"cross_device", generic(std::errc::cross_device_link), "файл на другом диске"},
      {"no_locks", generic(std::errc::no_lock_available),
       "файловая система этой папки не умеет запирать файлы"},
      {"source_is_output", RunError::sourceIsOutput, "это сам файл 800.fil"},
      {"output_too_large", RunError::outputTooLarge, "он превысил бы 2 ГБ"},
      {"source_too_large", RunError::sourceTooLarge, "записи одного файла заняли бы больше 2 ГБ"},
      {"output_not_regular", RunError::outputNotRegular, "это не обычный файл"},
      {"output_locked", RunError::outputLocked,
       "его сейчас записывает другая копия программы"},
      {"source_not_rereadable", RunError::sourceNotRereadable,
       "это канал или устройство, а их нельзя прочитать второй раз"},
      {"source_changed", RunError::sourceChanged, "файл изменился во время чтения"},
      {"output_link_of_other_user", RunError::outputLinkOfOtherUser,
       "это символическая ссылка другого пользователя"},
      {"output_changed", RunError::outputChanged,
       "файл 800.fil изменила другая программа во время записи"},
      {"output_links_to_source", RunError::outputLinksToSource,
       "ссылка 800.fil указывает на один из АМА-файлов"},
      {"lock_not_regular", RunError::lockNotRegular,
       "вместо файла блокировки .vostrel-800.lock лежит {kind} пользователя {user}"},
      {"lock_not_readable", RunError::lockNotReadable,
       "файл блокировки .vostrel-800.lock оставлен пользователем {user} и закрыт для чтения"},
      {"lock_held_by_other", RunError::lockHeldByOther,
       "файл блокировки .vostrel-800.lock пользователя {user} заперла другая программа, не эта"},
      {"source_is_device", RunError::sourceIsDevice, "это не файл, а устройство"},
      {"output_of_other_owner", RunError::outputOfOtherOwner,
       "файл 800.fil принадлежит пользователю {user}, а в этой папке заменить его может только "
       "владелец"},
      {"output_group_not_kept", RunError::outputGroupNotKept,
       "не удастся сохранить группу {group} файла 800.fil: вы не входите в неё"},
      {"output_named_otherwise", RunError::outputNamedOtherwise,
       "800.fil — тот же файл под другим именем"},
      {"source_is_lock", RunError::sourceIsLock, "это файл блокировки самой обработки"},
      {"read_back_differs", RunError::readBackDiffers,
       "прочитанные блоки отличаются от записанных"},
      {"held_by_another_program", RunError::heldByAnotherProgram, "файл занят другой программой"},
      {"invalid_name", RunError::invalidName, "недопустимое имя файла"},
      {"output_read_only", RunError::outputReadOnly, "файл 800.fil защищён от записи"},
      {"output_not_writable", RunError::outputNotWritable, "писать в файл 800.fil вам нельзя"},
      {"folder_not_writable", RunError::folderNotWritable, "писать в эту папку вам нельзя"},
      {"no_match", RunError::noMatch, "нет файлов по этому шаблону"},
      {"no_such_folder", RunError::noSuchFolder, "нет такой папки"},
      {"output_removed", RunError::outputRemoved,
       "файл 800.fil удалила другая программа во время записи"},
  };
  return kCases;
}

class texts_reason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(texts_reason, common_causes_in_russian) {
  EXPECT_EQ(text::reason(GetParam().code), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(table, texts_reason, ::testing::ValuesIn(reasonCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A cause given a Russian reason has its own row above, so that no text goes unchecked
// against its cause, and no earlier cause hides it.
TEST(texts, every_reason_has_a_row) {
  const auto& cases = reasonCases();
  for (const auto& [cause, text] : text::reasons()) {
    auto row = std::find_if(cases.begin(), cases.end(),
                            [&](const ReasonCase& c) { return c.code == cause; });
    if (row == cases.end()) {
      ADD_FAILURE() << "no row for " << cause.category().name() << " " << cause.value() << " ("
                    << cause.message() << ")";
    } else {
      EXPECT_EQ(text::reason(row->code), text) << row->name;
    }
  }
}


// Why a list is refused follows "Не прочитан список файлов: LIST: ", so each begins in
// lower case, and each says its own thing.
TEST(texts, list_reasons_follow_a_colon) {
  const std::string_view reasons[] = {
      text::kListEmpty,         text::kListHasNul,  text::kListReadAgain,   text::kListCutUtf16,
      text::kListLoneSurrogate, text::kListNotUtf8, text::kListInNoCodePage};
  std::set<std::string_view> seen;
  for (auto reason : reasons) {
    auto first = utf::decodeUtf8(reason, 0);
    ASSERT_TRUE(first) << reason;
    EXPECT_TRUE(first->first >= 0x0430 && first->first <= 0x044F) << reason;
    EXPECT_TRUE(seen.insert(reason).second) << reason;
  }
  EXPECT_NE(text::kListHasNul.find("--null"), std::string_view::npos);
  EXPECT_EQ(text::kListEmpty, "в нём нет ни одного имени");
  EXPECT_TRUE(text::kListSaveAsUtf8.starts_with("; "));
}

// A reason about whose file stands in the way names the user, the group and the kind of
// file; names the system does not know are numbers.
TEST(texts, reasons_name_whose_file_it_is) {
  const Obstacle pipe{.kind = Obstacle::Kind::pipe, .user = 0, .group = 4242};
  EXPECT_EQ(text::reason(RunError::lockNotRegular, pipe),
            "вместо файла блокировки .vostrel-800.lock лежит именованный канал пользователя " +
                userName(0));
  EXPECT_EQ(
      text::reason(RunError::outputGroupNotKept, pipe),
      "не удастся сохранить группу " + groupName(4242) + " файла 800.fil: вы не входите в неё");
  EXPECT_EQ(userName(4'000'000'000u), "4000000000");
}

// The window's hint is a sentence of its own; the reason after a colon is not.
TEST(texts, hint_begins_with_a_capital) {
  EXPECT_EQ(text::hint(RunError::sourceIsOutput), "Это сам файл 800.fil");
  EXPECT_EQ(text::hint(std::make_error_code(std::errc::no_such_file_or_directory)),
            "Нет такого файла или папки");
  EXPECT_EQ(text::reason(RunError::sourceIsOutput), "это сам файл 800.fil");
}

// A failure ends with what to do, and says whether the earlier 800.fil is untouched.
TEST(texts, failures_advise_what_to_do) {
  auto full = std::make_error_code(std::errc::no_space_on_device);
  auto denied = std::make_error_code(std::errc::permission_denied);
  EXPECT_EQ(text::advice(RunStatus::outputFailed, full),
            "Освободите место на диске и запустите снова; прежний 800.fil не тронут");
  EXPECT_EQ(text::advice(RunStatus::outputNotCreated, denied),
            "Скопируйте файлы в свою папку и обработайте их там; прежний 800.fil не тронут");
  EXPECT_EQ(text::advice(RunStatus::nothingRead, {}),
            "Проверьте имена файлов; прежний 800.fil, если он был, не тронут");
  for (auto status :
       {RunStatus::outputNotCreated, RunStatus::outputFailed, RunStatus::outputTooLarge,
        RunStatus::outputNotReplaced, RunStatus::nothingRead}) {
    EXPECT_NE(text::advice(status, {}).find("не тронут"), std::string::npos);
  }
}

// A file that gave records before it failed is not "not read": the operator who took it
// so would add it again and bill its records twice. Where its records stop, and what to do.
TEST(texts, a_file_read_in_part_says_where_its_records_stop) {
  const SourceNotTaken changed{0, "big.fil", NotTakenKind::readInPart, RunError::sourceChanged,
                               107'939};
  EXPECT_EQ(text::notTakenPrefix(changed), "Прочитан не полностью: ");
  EXPECT_EQ(text::notTakenReason(changed),
            "файл изменился во время чтения; в 800.fil вошли только его первые записи, до "
            "байта 6692282 (записей: 107939). Дождитесь, пока файл будет записан целиком, и "
            "обработайте все файлы снова.");
  EXPECT_EQ(text::notTakenHint(changed).rfind("Файл изменился во время чтения; в 800.fil", 0), 0u);
  const SourceNotTaken broken{0, "a.fil", NotTakenKind::readInPart,
                              std::make_error_code(std::errc::io_error), 1};
  EXPECT_EQ(text::notTakenReason(broken),
            "ошибка ввода-вывода; в 800.fil вошли только его первые записи, до байта 126 "
            "(записей: 1). Устраните причину и обработайте все файлы снова.");
  const SourceNotTaken missing{0, "a.fil", NotTakenKind::notRead,
                               std::make_error_code(std::errc::no_such_file_or_directory)};
  EXPECT_EQ(text::notTakenPrefix(missing), "Не прочитан: ");
  EXPECT_EQ(text::notTakenReason(missing), "нет такого файла или папки");
}

// A file skipped is named with what it is, the same in a line, a row and its hint.
TEST(texts, a_file_skipped_says_what_it_is) {
  const SourceNotTaken output{0, "800.fil", NotTakenKind::skipped, RunError::sourceIsOutput};
  EXPECT_EQ(text::notTakenPrefix(output), "Пропущен: ");
  EXPECT_EQ(text::notTakenReason(output), "это сам файл 800.fil");
  EXPECT_EQ(text::notTakenHint(output), "Это сам файл 800.fil");
}

// What stood at 800.fil says what to do: no file there, or none left, is no earlier
// 800.fil to keep; a read-only one is protection to take off.
TEST(texts, output_refusals_say_what_stands_there) {
  EXPECT_EQ(text::advice(RunStatus::outputNotReplaced, RunError::outputRemoved),
            "Прежнего 800.fil больше нет, а новый не записан: запустите обработку снова");
  RunResult gone;
  gone.status = RunStatus::outputNotReplaced;
  gone.reason = RunError::outputRemoved;
  EXPECT_EQ(text::windowFailure(gone),
            "Не удалось заменить файл 800.fil: файл 800.fil удалила другая программа во время "
            "записи.\n\nПрежнего файла 800.fil больше нет, а новый не записан: выберите файлы "
            "и обработайте их снова.");
  RunResult pipe;
  pipe.status = RunStatus::outputNotCreated;
  pipe.reason = RunError::outputNotRegular;
  EXPECT_EQ(text::windowFailure(pipe).find("Прежний файл"), std::string::npos);
  RunResult readOnly = pipe;
  readOnly.reason = RunError::outputReadOnly;
  EXPECT_NE(text::windowFailure(readOnly).find("Снимите с файла 800.fil защиту от записи"),
            std::string::npos);
  EXPECT_EQ(text::windowFailure(readOnly).find("Скопируйте файлы в свою папку"),
            std::string::npos);
}

struct StepCase {
  const char* name;
  RunStatus status;
  std::error_code reason;
  const char* step;  // the box's next step, after the failure line
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class window_step : public ::testing::TestWithParam<StepCase> {};

// Each cause gets a step of its own in the window's box, never one catch-all for all; the
// lock's reason says who writes, and the step alone says to wait.
TEST_P(window_step, each_cause_has_its_own_step) {
  RunResult result;
  result.status = GetParam().status;
  result.reason = GetParam().reason;
  const std::string box = text::windowFailure(result);
  EXPECT_NE(box.find("\n\n" + std::string(GetParam().step)), std::string::npos) << box;
  EXPECT_EQ(box.find("Проверьте папку с файлами"), std::string::npos) << box;
  const auto first = box.find("ождитесь");
  EXPECT_EQ(box.find("ождитесь", first == std::string::npos ? 0 : first + 1), std::string::npos)
      << "said twice: " << box;
}

INSTANTIATE_TEST_SUITE_P(
    table, window_step,
    ::testing::Values(
        StepCase{"locked", RunStatus::outputNotCreated, RunError::outputLocked,
                 "Дождитесь, пока другая копия программы закончит, и повторите."},
        StepCase{"io_error", RunStatus::outputFailed, generic(std::errc::io_error),
                 "Диск или сетевая папка дали сбой: проверьте их и повторите."},
        StepCase{"changed", RunStatus::outputNotReplaced, RunError::outputChanged,
                 "Закройте программу, которая меняет файл 800.fil, и повторите."},
        StepCase{"link_of_other_user", RunStatus::outputNotCreated,
                 RunError::outputLinkOfOtherUser, "Попросите владельца ссылки 800.fil"},
        StepCase{"link_to_source", RunStatus::outputNotCreated, RunError::outputLinksToSource,
                 "Уберите ссылку 800.fil, которая ведёт к одному из выбранных файлов"},
        StepCase{"system_error", RunStatus::outputFailed,
                 generic(std::errc::connection_refused),
                 "Повторите. Если ошибка останется, сообщите её номер"}),
    [](const auto& info) { return std::string(info.param.name); });

// Run in parts in one folder, each run would replace the 800.fil of the one before: the
// advice is folders of their own. One file alone too large cannot be helped by fewer.
TEST(texts, too_large_advice_keeps_every_part) {
  EXPECT_EQ(text::advice(RunStatus::outputTooLarge, RunError::outputTooLarge),
            "Разложите файлы по нескольким папкам и обработайте каждую папку отдельно "
            "(merge -C ПАПКА), чтобы у каждой был свой 800.fil; прежний 800.fil не тронут");
  EXPECT_EQ(text::advice(RunStatus::outputTooLarge, RunError::sourceTooLarge),
            "Меньше файлов указать нельзя, а разделить файл программа не может: проверьте, "
            "АМА-файл ли это (vostrel-cli inspect); прежний 800.fil не тронут");
  RunResult together;
  together.status = RunStatus::outputTooLarge;
  together.reason = RunError::outputTooLarge;
  EXPECT_EQ(text::windowFailure(together),
            "Слишком много данных для файла 800.fil: он превысил бы 2 ГБ.\n\nРазложите "
            "АМА-файлы по нескольким папкам и обработайте каждую папку отдельно: в каждой "
            "получится свой файл 800.fil.\nПрежний файл 800.fil, если он был, не тронут.");
  RunResult alone = together;
  alone.reason = RunError::sourceTooLarge;
  EXPECT_NE(text::windowFailure(alone).find("Меньше файлов выбрать нельзя"), std::string::npos);
}

// The system's own text would be English ("File descriptor in bad state"): the number
// is shown instead, in a Russian sentence.
TEST(texts, other_causes_are_named_by_their_number) {
  auto code = std::make_error_code(std::errc::connection_refused);
  EXPECT_EQ(text::reason(code), "системная ошибка " + std::to_string(code.value()));
}

// The window's box says what happened to the earlier 800.fil only where that is true.
TEST(window_texts, failure_box_tells_the_truth_about_the_earlier_file) {
  const std::string kept = "Прежний файл 800.fil, если он был, не тронут.";
  auto failure = [](RunStatus status, auto reason) {
    RunResult result;
    result.status = status;
    result.reason = make_error_code(reason);
    return result;
  };
  RunResult full = failure(RunStatus::outputFailed, std::errc::no_space_on_device);
  EXPECT_NE(text::windowFailure(full).find(kept), std::string::npos);
  EXPECT_NE(text::windowFailure(full).find("Освободите место"), std::string::npos);

  RunResult notDurable = failure(RunStatus::outputNotDurable, std::errc::io_error);
  EXPECT_EQ(text::windowFailure(notDurable).find(kept), std::string::npos);
  EXPECT_NE(text::windowFailure(notDurable).find("Новый файл 800.fil уже на месте"),
            std::string::npos);

  // The new file is in place: nothing says the earlier one is kept.
  RunResult readsBackWrong = failure(RunStatus::outputReadsBackWrong, RunError::readBackDiffers);
  EXPECT_EQ(text::windowFailure(readsBackWrong).find(kept), std::string::npos);
  EXPECT_NE(text::windowFailure(readsBackWrong).find("Не передавайте"), std::string::npos);

  RunResult locked = failure(RunStatus::outputNotCreated, RunError::outputLocked);
  EXPECT_NE(text::windowFailure(locked).find("Дождитесь"), std::string::npos);
  EXPECT_EQ(text::windowFailure(locked).find("Закройте программу"), std::string::npos);
}

std::string plainPath(const std::filesystem::path& path) { return path.string(); }

// After a run that wrote 800.fil, the window's box names the files not read whole, the
// first few by name, says that 800.fil holds the others' records, and what to do.
TEST(window_texts, notice_names_the_files_not_read_whole) {
  RunResult result;
  result.blockCount = 3;
  result.records = 70;
  EXPECT_EQ(text::windowNotice(result, plainPath), "") << "a clean run needs no box";
  result.notTaken.push_back({1, "big.fil", NotTakenKind::readInPart, RunError::sourceChanged, 2});
  result.notTaken.push_back(
      {4, "x.fil", NotTakenKind::notRead, std::make_error_code(std::errc::is_a_directory)});
  EXPECT_EQ(text::windowNotice(result, plainPath),
            "Файл 800.fil записан, но не все файлы прочитаны целиком (таких файлов: 2).\n\n"
            "Прочитан не полностью: big.fil: файл изменился во время чтения; в 800.fil вошли "
            "только его первые записи, до байта 188 (записей: 2).\n"
            "Не прочитан: x.fil: это папка.\n"
            "\nВ 800.fil вошли записи остальных файлов. Дождитесь, пока файлы будут записаны "
            "целиком, и обработайте все файлы снова, прежде чем отдавать 800.fil на "
            "тарификацию.");
  for (int i = 0; i < 5; ++i) {
    result.notTaken.push_back({std::size_t(10 + i), "m" + std::to_string(i) + ".fil",
                               NotTakenKind::notRead,
                               std::make_error_code(std::errc::no_such_file_or_directory)});
  }
  const std::string many = text::windowNotice(result, plainPath);
  EXPECT_NE(many.find("(таких файлов: 7)"), std::string::npos) << many;
  EXPECT_NE(many.find("m2.fil"), std::string::npos) << many;
  EXPECT_EQ(many.find("m3.fil"), std::string::npos) << many;
  EXPECT_NE(many.find("\n…и ещё файлов: 2.\n"), std::string::npos) << many;
  result.status = RunStatus::outputFailed;
  EXPECT_EQ(text::windowNotice(result, plainPath), "") << "a failure has its own box";
}

// A file skipped as the output is no failure: the box neither counts nor names it, and a
// run that skipped only that needs no box.
TEST(window_texts, notice_leaves_out_the_files_skipped) {
  RunResult result;
  result.blockCount = 1;
  result.records = 3;
  result.notTaken.push_back({0, "800.fil", NotTakenKind::skipped, RunError::sourceIsOutput});
  EXPECT_EQ(text::windowNotice(result, plainPath), "");
  result.notTaken.push_back(
      {2, "x.fil", NotTakenKind::notRead, std::make_error_code(std::errc::is_a_directory)});
  const std::string notice = text::windowNotice(result, plainPath);
  EXPECT_TRUE(
      notice.starts_with("Файл 800.fil записан, но не все файлы прочитаны целиком (таких "
                         "файлов: 1).\n\nНе прочитан: x.fil: это папка.\n\n"))
      << notice;
  EXPECT_EQ(notice.find("800.fil: "), std::string::npos) << notice;
}

// Files read with no record make a normal run, but its 800.fil of filler is worth a word.
TEST(window_texts, notice_tells_of_files_without_records) {
  RunResult result;
  result.blockCount = 1;
  EXPECT_EQ(text::windowNotice(result, plainPath),
            "Ни в одном файле нет ни одной записи: в 800.fil только блок заполнителя. "
            "Проверьте, те ли файлы выбраны.");
  result.notTaken.push_back(
      {0, "a.fil", NotTakenKind::notRead, std::make_error_code(std::errc::is_a_directory)});
  EXPECT_TRUE(text::windowNotice(result, plainPath)
                  .ends_with("\n\n" + std::string(text::kNoRecords) + "."));
}

// Repeats come last in the box, after what else it tells; a file that the list names twice
// is told apart by its place, as duplicates tells it.
TEST(window_texts, notice_tells_repeats_last) {
  RunResult result;
  result.blockCount = 1;
  result.records = 12;
  const PathList paths = {"a.fil", "b.fil", "a.fil"};
  RunRepeats repeats{6, 12, {.first = {2, 0}, .original = {0, 0}, .length = 6}};
  const std::string line =
      "Повторяются записи, как бывает, когда снятие данных дали дважды: 6 из 12; первые "
      "повторы: записи 0–5 файла a.fil (3-го в списке) повторяют записи 0–5 файла a.fil "
      "(1-го в списке). В 800.fil, как и прежде, вошли все записи, повторы тоже.";
  EXPECT_EQ(text::windowNotice(result, plainPath, paths, repeats), line);
  EXPECT_EQ(text::windowNotice(result, plainPath, paths, {}), "") << "no repeats, no box";
  result.notTaken.push_back(
      {1, "b.fil", NotTakenKind::notRead, std::make_error_code(std::errc::io_error)});
  const std::string both = text::windowNotice(result, plainPath, paths, repeats);
  EXPECT_TRUE(both.starts_with("Файл 800.fil записан, но не все файлы")) << both;
  EXPECT_TRUE(both.ends_with("\n\n" + line)) << both;
  repeats.first = {.first = {1, 3}, .original = {0, 3}};
  EXPECT_NE(text::windowNotice(result, plainPath, paths, repeats)
                .find("запись 3 файла b.fil повторяет запись 3 файла a.fil (1-го в списке)."),
            std::string::npos);
}

// What stands in a shared folder's way says whom to ask, or where to go, in the box too.
TEST(window_texts, failure_box_says_whom_to_ask) {
  auto box = [](std::error_code reason) {
    RunResult result;
    result.status = RunStatus::outputNotCreated;
    result.reason = reason;
    result.obstacle = Obstacle{.user = 0, .group = 0};
    return text::windowFailure(result);
  };
  EXPECT_NE(box(RunError::lockHeldByOther).find("убрать .vostrel-800.lock"), std::string::npos);
  EXPECT_NE(box(RunError::lockNotReadable).find("убрать .vostrel-800.lock"), std::string::npos);
  EXPECT_NE(box(RunError::outputGroupNotKept).find("включить вас в эту группу"), std::string::npos);
  EXPECT_NE(box(std::make_error_code(std::errc::no_lock_available)).find("на своём диске"),
            std::string::npos);
  EXPECT_EQ(box(RunError::outputGroupNotKept).find("{"), std::string::npos) << "a name unfilled";
}

// Another user's 800.fil in a sticky folder is writable: the box names the owner and the
// folder's rule, never the write protection or another program that holds the file.
TEST(window_texts, failure_box_names_the_owner_of_a_file_it_may_not_replace) {
  RunResult result;
  result.status = RunStatus::outputNotReplaced;
  result.reason = RunError::outputOfOtherOwner;
  result.obstacle = Obstacle{.user = 0};
  const std::string box = text::windowFailure(result);
  EXPECT_EQ(box, "Не удалось заменить файл 800.fil: файл 800.fil принадлежит пользователю " +
                     userName(0) +
                     ", а в этой папке заменить его может только владелец.\n\nПопросите "
                     "владельца заменить или удалить 800.fil, или скопируйте файлы в свою папку и "
                     "выберите их там.\nПрежний файл 800.fil, если он был, не тронут.");
  EXPECT_EQ(text::advice(result.status, result.reason).find("другая программа"), std::string::npos);
}

// A failure that the system explains (the shell on Windows) gives its Russian reason, and
// every failure names the file, so that the user can open it by hand.
TEST(window_texts, guide_not_opened_gives_the_reason_and_the_file) {
  OpenResult refused{OpenResult::Outcome::failed, 0,
                     std::make_error_code(std::errc::permission_denied)};
  std::string text = text::guideNotOpened("C:\\Vostrel\\README.TXT", refused);
  EXPECT_NE(text.find("Руководство не открылось: доступ запрещён."), std::string::npos) << text;
  EXPECT_NE(text.find("Откройте файл C:\\Vostrel\\README.TXT в любом текстовом редакторе."),
            std::string::npos)
      << text;
  OpenResult noOpener{OpenResult::Outcome::noOpener, 0,
                      std::make_error_code(std::errc::no_such_file_or_directory)};
  EXPECT_NE(text::guideNotOpened("/g", noOpener).find("xdg-utils"), std::string::npos);
}

// The open dialog's refusal names the file and its folder, and says what to do.
TEST(window_texts, missing_file_names_the_name_and_the_folder) {
  EXPECT_EQ(text::missingFile("ama3.fil", "/данные/станция"),
            "В папке «/данные/станция» нет файла «ama3.fil».\nПроверьте имя файла и повторите.");
}

}  // namespace
}  // namespace vostrel
