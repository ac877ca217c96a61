// The Russian texts that both front ends show for what the merge reports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "conversion/conversion_run.h"

namespace vostrel::text {

inline constexpr std::string_view kNotRead = "Не прочитан: ";
inline constexpr std::string_view kSkipped = "Пропущен: ";
inline constexpr std::string_view kListNotRead = "Не прочитан список файлов: ";
inline constexpr std::string_view kNotSearched = "Не проверен на повторы: ";
inline constexpr std::string_view kStandardInput = "стандартный ввод";

// Why a list of files is not taken, after "Не прочитан список файлов: LIST: ".
inline constexpr std::string_view kListEmpty = "в нём нет ни одного имени";
inline constexpr std::string_view kListHasNul =
    "в нём нулевой байт: видимо, его вывел find -print0; добавьте ключ --null";
inline constexpr std::string_view kListReadAgain =
    "это тот же канал или стандартный ввод, что и список перед ним, а его можно прочитать "
    "только один раз";
inline constexpr std::string_view kListCutUtf16 = "он в UTF-16 и обрывается посреди знака";
inline constexpr std::string_view kListLoneSurrogate =
    "он в UTF-16, и в нём непарный суррогат: имени файла с таким знаком здесь быть не может";
inline constexpr std::string_view kListNotUtf8 =
    "у него метка UTF-8, но в нём есть байты не в UTF-8; сохраните его в UTF-8 заново";
// On Windows, then the name «NAME» and kListSaveAsUtf8.
inline constexpr std::string_view kListInNoCodePage =
    "он не в UTF-8, а ни в кодировке ANSI, ни в кодировке OEM нет файла ";
inline constexpr std::string_view kListSaveAsUtf8 = "; сохраните список в UTF-8";

// The three forms of a Russian word that agrees with a number: for 1 (21, 101...), for
// 2 to 4 (22, 33...), and for the rest (0, 5 to 20, 111...).
struct Plural {
  std::string_view one;
  std::string_view few;
  std::string_view many;
};

inline constexpr Plural kBytes = {"байт", "байта", "байт"};
// After "из", "короче": "из 1 байта", "из 2 байт", "из 5 байт".
inline constexpr Plural kBytesOf = {"байта", "байт", "байт"};

// n and the word agreeing with it: "21 байт", "3 байта".
std::string count(std::int64_t n, const Plural& forms);

// "Обработано блоков: N".
std::string resultLine(std::int32_t blockCount);
// Why a run gave no count, for a status other than completed.
std::string_view failureLine(RunStatus status);
// The reason in Russian for the common causes, the system's error number otherwise. A
// reason that names whose file stands in the way carries {user}, {group} and {kind},
// filled from whose when given.
std::string reason(std::error_code ec, const std::optional<Obstacle>& whose = std::nullopt);
// The reason as a sentence of its own, for the window's hint: its first letter a capital.
std::string hint(std::error_code ec);
// What to do after a run that failed so, and whether the earlier 800.fil is untouched.
std::string_view advice(RunStatus status, std::error_code reason);

// What became of the file, before its name: kNotRead, "Прочитан не полностью: " or kSkipped.
std::string_view notTakenPrefix(const SourceNotTaken& file);
// Its reason; for a file read in part, where its records stop and what to do.
std::string notTakenReason(const SourceNotTaken& file);
// The same as a sentence of its own, for the window's hint.
std::string notTakenHint(const SourceNotTaken& file);
// Said after a completed run in which no file held a record.
inline constexpr std::string_view kNoRecords =
    "Ни в одном файле нет ни одной записи: в 800.fil только блок заполнителя. Проверьте, "
    "те ли файлы выбраны";

}  // namespace vostrel::text
