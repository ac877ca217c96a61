// What vostrel-cli says of its own command line and streams, beside the run's texts
// (texts.h) and its reports (report_texts.h). The help stays beside the options it
// describes, in cli/commands.cpp.
#pragma once

#include <string_view>

namespace vostrel::text {

// The usage errors, each followed by kSeeHelp.
inline constexpr std::string_view kNoCommand = "Не указана команда";
inline constexpr std::string_view kUnknownCommand = "Неизвестная команда: ";
inline constexpr std::string_view kUnknownOption = "Неизвестный ключ: ";
inline constexpr std::string_view kNoFiles = "Не указаны файлы";
inline constexpr std::string_view kInputTwice = "Стандартный ввод можно прочитать только один раз";
inline constexpr std::string_view kFolderMissing = "После -C нужна папка";
inline constexpr std::string_view kListMissing = "После --files-from нужен файл со списком";
inline constexpr std::string_view kAgainstOneFile =
    "С ключом --against проверяется один файл, он указывается перед ключом";
inline constexpr std::string_view kAgainstWhat = "После --against нужны исходные АМА-файлы";
// Two options that do not go together: "Ключ --json не сочетается с --records".
inline constexpr std::string_view kOption = "Ключ ";
inline constexpr std::string_view kNotWith = " не сочетается с ";
// "Подробнее: vostrel-cli --help", or the command's own: "Подробнее: vostrel-cli merge --help".
inline constexpr std::string_view kSeeHelp = "Подробнее: vostrel-cli ";
inline constexpr std::string_view kHelpOption = "--help";
// --version takes nothing after it.
inline constexpr std::string_view kVersionAlone = "После --version ничего не указывается: ";
// An option of another command: "У команды check нет ключа --records, он есть у inspect".
inline constexpr std::string_view kNoSuchOptionFor = "У команды ";
inline constexpr std::string_view kNoSuchOptionKey = " нет ключа ";
inline constexpr std::string_view kOptionOf = ", он есть у ";

// -C DIR that cannot be entered: "Не удалось перейти в папку «DIR»: REASON".
inline constexpr std::string_view kFolderNotEntered = "Не удалось перейти в папку ";
// Standard output that could not take what was printed, before the reason.
inline constexpr std::string_view kOutputNotWritten = "Ошибка записи в стандартный вывод: ";
// An exception nobody expected; its own text, English as a rule, is for whoever helps.
inline constexpr std::string_view kInternalError =
    "Внутренняя ошибка программы. Сообщите о ней тому, кто помогает вам с программой";
inline constexpr std::string_view kInternalDetails = "; подробности для него: ";

}  // namespace vostrel::text
