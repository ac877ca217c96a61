// The window's own texts: its controls' captions and memos, its boxes, the lines shown
// when it cannot start, and what the platform's own dialogs lack in Russian.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_run.h"
#include "diagnostics/run_repeats.h"
#include "platform/open_document.h"

namespace vostrel::text {

// The form's captions and the first words of its credit lines.
inline constexpr std::string_view kSelectCaption = "Выбрать";
inline constexpr std::string_view kCloseCaption = "Закрыть";
inline constexpr std::string_view kListCaption = "Обработанные файлы:";
inline constexpr std::string_view kAuthorPrefix = "Автор: ";
inline constexpr std::string_view kEmailPrefix = "Эл. почта: ";

// The two memos, line by line as the form was designed: the lines break where the
// designer broke them, hyphens included.
inline const std::vector<std::string> kInstructions = {
    "Выберите все АМА-файлы (через",
    "CTRL+ или SHIFT+), из которых",
    "нужно сформировать файл 800. ",
    "Процесс обработки будет отобра-",
    "жаться в окне \"Обработанные ",
    "файлы\".",
    " ",
    " ",
};
// "СRN" begins with a Cyrillic С, and the line ends with a Latin c.
inline const std::vector<std::string> kDescription = {
    "Программа помогает восстановить ",
    "тарификационные данные S-12, если",
    "оператор в процессе снятия тарифи-",
    "кационных данных ошибся и два ра-",
    "за подряд дал команду \u0421RN:164 c",
    "опцией ACTIVATE. Подробнее см.",
    "файл README.TXT",
    " ",
};

// The failure of a run as the window's message box tells it: what failed, why, and what
// to do next. Empty for a completed run.
std::string windowFailure(const RunResult& result);

// A path as the window shows it.
using PathText = std::function<std::string(const std::filesystem::path&)>;
// What the window's box tells after a completed run: the files not read whole, the first
// few by name with their reasons, and that 800.fil holds the others' records; a run
// whose files held no record; and records that repeat earlier ones (none when repeated is
// 0), the first range named in paths, the run's list, as duplicates names it. Empty when the run
// needs no word beyond its count.
std::string windowNotice(const RunResult& result, const PathText& pathText,
                         const PathList& paths = {}, const RunRepeats& repeats = {});
// The files named by name in that box; the rest are counted.
inline constexpr std::size_t kNoticeFiles = 5;

// The open dialog's refusal of a name typed there for which its folder holds no file.
std::string missingFile(const std::string& name, const std::string& folder);

// Printed when the window finds no display to open on.
inline constexpr std::string_view kNoDisplay =
    "vostrel: Нет графического экрана, окно не может открыться. "
    "Без экрана файлы обрабатывает vostrel-cli (см. vostrel-cli --help).";

// Shown when the platform refuses to make the window or a part of it.
inline constexpr std::string_view kWindowNotCreated =
    "Окно программы не открылось: системе не хватило ресурсов. "
    "Закройте лишние окна и программы и запустите программу снова.";

// The title of the window's message boxes, errors and warnings alike.
inline constexpr std::string_view kBoxTitle = "Vostrel для S-12";

// The exception box's text for a failure that carries no text of its own.
inline constexpr std::string_view kUnknownError = "Неизвестная ошибка";

// `vostrel --help`. The window takes no files on its command line.
inline constexpr std::string_view kWindowHelp =
    "Использование:\n"
    "  vostrel            открывает окно: в нём выберите АМА-файлы, и программа\n"
    "                     соберёт их записи в файл 800.fil в папке этих файлов\n"
    "  vostrel --guide    открывает руководство пользователя (файл README.TXT)\n"
    "                     программой, которой рабочий стол открывает текст\n"
    "  vostrel --help     эта справка\n"
    "\n"
    "Без графического экрана и в сценариях файлы обрабатывает vostrel-cli\n"
    "(см. vostrel-cli --help).\n";

// The users' guide is not where the program looks for it; guide is its path as shown.
std::string guideMissing(std::string_view guide);
// The desktop could not open the users' guide: why, and what to do instead.
std::string guideNotOpened(std::string_view guide, const OpenResult& result);

// The kinds of file in the open dialog's list.
inline constexpr std::string_view kFolderKind = "Папка";
inline constexpr std::string_view kDriveKind = "Диск";
inline constexpr std::string_view kFileKind = "Файл";

}  // namespace vostrel::text
