#include "cli/commands.h"

#include <algorithm>
#include <span>
#include <string>

#include "cli/options.h"
#include "cli/output.h"
#include "diagnostics/repeat_finder.h"
#include "messages/cli_texts.h"
#include "platform/command_line.h"

namespace vostrel::cli {
namespace {

constexpr std::string_view kMergeUsage =
    "  vostrel-cli merge [-C ПАПКА]... [--verify] [--report-duplicates] ФАЙЛ...\n"
    "      (-CПАПКА — то же, что -C ПАПКА)\n"
    "      Обрабатывает АМА-файлы: собирает их записи в один файл 800.fil\n"
    "      в текущей папке. Файлы обрабатываются в указанном порядке; файл,\n"
    "      указанный дважды, обрабатывается дважды. С ключом -C файл 800.fil\n"
    "      записывается в ПАПКУ, а файлы и списки без полного пути ищутся\n"
    "      в ней; каждый следующий -C отсчитывается от предыдущего.\n"
    "      Перед каждым файлом выводится его путь, в конце — число блоков.\n"
    "      Прежний 800.fil заменяется новым, только когда тот записан\n"
    "      целиком; если не прочитан ни один файл, прежний не тронут.\n"
    "      С ключом --verify новый 800.fil затем читается с диска, минуя кэш\n"
    "      системы, и каждый блок сравнивается с записанным; если он читается\n"
    "      не таким, каким был записан, это ошибка (код 1).\n"
    "      С ключом --report-duplicates затем выводится отчёт о повторах,\n"
    "      как у duplicates, а если записи повторяются, в конце в stderr —\n"
    "      одна строка: сколько их и первый диапазон.\n"
    "      Все файлы одного снятия данных указывайте в одном запуске:\n"
    "      каждый запуск заменяет 800.fil. xargs делит длинный список на\n"
    "      несколько запусков, и в 800.fil остаётся только последняя часть;\n"
    "      для длинного списка есть --files-from.\n";
constexpr std::string_view kCheckUsage =
    "  vostrel-cli check [--duplicates] ФАЙЛ...\n"
    "      Проверяет, что каждый ФАЙЛ устроен как 800.fil: блоки по 2048 байт\n"
    "      с номерами по порядку, записи и заполнитель 0xC6 в конце. Выводит\n"
    "      число блоков и записей или найденные дефекты. С ключом --duplicates\n"
    "      ищет и повторяющиеся записи внутри файла (место — блок и ячейка).\n"
    "      Файл длиной 2 ГБ и больше — не 800.fil: дальше 2 ГБ он не читается.\n"
    "  vostrel-cli check 800.fil --against ФАЙЛ...\n"
    "      Проверяет, что 800.fil содержит ровно то, что записала бы обработка\n"
    "      merge ФАЙЛ...: номер каждого блока, каждую запись по порядку,\n"
    "      заполнитель в конце. ФАЙЛЫ читаются так же, как их читает merge;\n"
    "      --files-from и --null действуют и здесь. Выводит «совпадает» с\n"
    "      числом блоков и записей или первые расхождения: где в 800.fil, какая\n"
    "      запись какого файла ожидалась и что стоит вместо неё. Файл, который\n"
    "      не удалось прочитать, — ошибка: совпадение тогда не доказано.\n";
constexpr std::string_view kInspectUsage =
    "  vostrel-cli inspect [--records] ФАЙЛ...\n"
    "      Показывает для каждого АМА-файла, сколько записей из него возьмёт\n"
    "      обработка и где они кончаются. С ключом --records выводит и сами\n"
    "      записи: смещение в файле и те 60 байт, что попадут в 800.fil.\n";
constexpr std::string_view kDuplicatesUsage =
    "  vostrel-cli duplicates ФАЙЛ...\n"
    "      Ищет в АМА-файлах записи, которые повторяют более раннюю запись\n"
    "      (те же 60 байт, что попадут в 800.fil): так бывает, когда данные\n"
    "      сняты дважды. Повторы подряд выводятся одним диапазоном, в конце —\n"
    "      строка «Повторяющихся записей: N из M». Ничего не удаляет: обработка\n"
    "      берёт все записи. Память: до 8 байт на запись. ФАЙЛЫ должны быть\n"
    "      обычными файлами: совпадения проверяются повторным чтением.\n";
constexpr std::string_view kListUsage =
    "  Вместо ФАЙЛОВ или вместе с ними у каждой команды:\n"
    "  --files-from СПИСОК  файлы из СПИСКА, по одному на строке (строки могут\n"
    "  --files-from=СПИСОК  кончаться на CR LF); имена из списка встают туда,\n"
    "                       где стоит ключ; «-» — стандартный ввод\n"
    "  --null               имена в списках разделены нулевым байтом, а не\n"
    "                       концом строки (как выводит find -print0)\n"
    "  Список в UTF-8 (метка BOM в начале отбрасывается) или в UTF-16 с меткой\n"
    "  BOM. В Linux список без метки берётся байт в байт, как имена файлов;\n"
    "  в Windows список не в UTF-8 читается в кодировке ANSI или, если с ней\n"
    "  файлы не находятся, OEM. Список берётся целиком или не берётся: если\n"
    "  в нём нет ни одного имени или его нельзя прочитать верно, ничего не\n"
    "  читается и не пишется (код 1); нулевой байт в списке строк и дважды\n"
    "  указанные канал или стандартный ввод — ошибка в командной строке (код 2).\n"
    "  В Windows шаблоны * и ? в имени файла раскрывает сама программа,\n"
    "  файлы берутся в порядке имён.\n"
    "  --json               вместо строк — один документ JSON на стандартном\n"
    "                       выводе, для программ: каждый файл, что из него\n"
    "                       взято или почему нет, итог команды; коды завершения\n"
    "                       те же. Имя не в UTF-8 (в Windows — не в UTF-16)\n"
    "                       даётся байтами в шестнадцатеричном виде. Не\n"
    "                       сочетается с inspect --records и check --duplicates\n";
// What each status a command gives means, as its help lists it ("  N  meaning"): a
// script reads them there. A meaning's later lines begin with five spaces.
struct StatusMeaning {
  ExitStatus status;
  std::string_view meaning;
};

struct StatusList {
  std::string_view heading;
  std::span<const StatusMeaning> meanings;
  std::string_view after = "";
};

constexpr StatusMeaning kMergeMeanings[] = {
    {ExitStatus::ok, "800.fil записан, все файлы прочитаны"},
    {ExitStatus::failed,
     "800.fil не создан, не записан или не заменён, не прочитан ни один\n"
     "     файл или список файлов, или не удалось вывести результат; прежний\n"
     "     800.fil не тронут.\n"
     "     Или 800.fil заменён, но запись не подтверждена: новый файл уже на\n"
     "     месте, но может не пережить сбой питания; запустите обработку снова.\n"
     "     С --verify — и когда новый 800.fil записан, но с диска читается\n"
     "     не таким, каким был записан"},
    {ExitStatus::usageError, "ошибка в командной строке или в списке файлов, ничего не записано"},
    {ExitStatus::someNotRead,
     "800.fil записан, но некоторые файлы не прочитаны или прочитаны\n"
     "     не полностью"},
};
constexpr StatusMeaning kCheckMeanings[] = {
    {ExitStatus::ok,
     "все файлы в порядке и прочитаны; с --against — 800.fil совпадает\n"
     "     с исходными файлами"},
    {ExitStatus::failed,
     "есть дефекты, непрочитанные файлы или список файлов не прочитан;\n"
     "     с --against — есть расхождения или не прочитан какой-либо файл"},
    {ExitStatus::usageError, "ошибка в командной строке или в списке файлов"},
    {ExitStatus::repeatsFound,
     "с --duplicates: есть повторы, а дефектов и непрочитанных файлов нет"},
};
constexpr StatusMeaning kInspectMeanings[] = {
    {ExitStatus::ok, "все файлы прочитаны"},
    {ExitStatus::failed, "файл или список файлов не прочитан, или чтение оборвалось"},
    {ExitStatus::usageError, "ошибка в командной строке или в списке файлов"},
};
constexpr StatusMeaning kDuplicatesMeanings[] = {
    {ExitStatus::ok, "повторов нет"},
    {ExitStatus::failed, "файл или список файлов не прочитан (у check — или в нём есть дефекты)"},
    {ExitStatus::usageError, "ошибка в командной строке или в списке файлов"},
    {ExitStatus::repeatsFound, "есть повторы"},
};

constexpr StatusList kMergeStatuses{"Коды завершения merge:\n", kMergeMeanings,
                                    "merge --report-duplicates завершается с кодом merge.\n"};
constexpr StatusList kCheckStatuses{"Коды завершения check:\n", kCheckMeanings};
constexpr StatusList kInspectStatuses{"Коды завершения inspect:\n", kInspectMeanings};
constexpr StatusList kDuplicatesStatuses{"Коды завершения duplicates и check --duplicates:\n",
                                         kDuplicatesMeanings};

void printStatuses(std::FILE* stream, const StatusList& list) {
  print(stream, list.heading);
  for (const auto& [status, meaning] : list.meanings) {
    print(stream, "  " + std::to_string(code(status)) + "  " + std::string(meaning) + "\n");
  }
  print(stream, list.after);
}

static_assert(kRepeatBytesPerRecord == 8, "the usage states the figure");

struct CommandText {
  std::string_view name;
  std::string_view usage;
  const StatusList& statuses;
};

CommandText textOf(Command command) {
  switch (command) {
    case Command::merge:
      return {"merge", kMergeUsage, kMergeStatuses};
    case Command::check:
      return {"check", kCheckUsage, kCheckStatuses};
    case Command::inspect:
      return {"inspect", kInspectUsage, kInspectStatuses};
    case Command::duplicates:
      return {"duplicates", kDuplicatesUsage, kDuplicatesStatuses};
  }
  return {"merge", kMergeUsage, kMergeStatuses};
}

constexpr ValueOption kFolder{"-C", text::kFolderMissing};
constexpr ValueOption kFilesFrom{"--files-from", text::kListMissing};

// check 800.fil --against FILE...: one file named to check, and sources after it.
bool againstOne(const Arguments& parsed) {
  if (*parsed.againstAt != 1 || parsed.sources[0].isList) {
    usageError(text::kAgainstOneFile);
    return false;
  }
  if (*parsed.againstAt == parsed.sources.size()) {
    usageError(text::kAgainstWhat);
    return false;
  }
  return true;
}

// --json reports neither the records nor the repeats; --against compares, it does not
// search for repeats.
bool optionsGoTogether(const Arguments& parsed) {
  const char* first = parsed.json ? "--json" : parsed.againstAt ? "--against" : nullptr;
  const char* second = parsed.records ? "--records" : parsed.duplicates ? "--duplicates" : nullptr;
  if (!first || !second) return true;
  usageError(std::string(text::kOption) + first + std::string(text::kNotWith) + second);
  return false;
}

bool isOption(const Argument& arg) {
  const auto& text = arg.native();
  return text.size() > 1 && text[0] == '-';
}

}  // namespace

bool isArgument(const Argument& arg, std::string_view ascii) {
  const auto& text = arg.native();
  return text.size() == ascii.size() && std::equal(ascii.begin(), ascii.end(), text.begin());
}

bool isHelp(const Argument& arg) {
  return isArgument(arg, "--help") || isArgument(arg, "-h") || isSystemHelp(arg);
}

void printUsage(std::FILE* stream) {
  print(stream, "Использование:\n");
  for (Command command : kCommands) {
    print(stream, textOf(command).usage);
  }
  print(stream,
        "  vostrel-cli --help, -h         эта справка\n"
        "  vostrel-cli КОМАНДА --help     справка по команде (или -h)\n"
        "  vostrel-cli --version          версия программы\n"
        "\n");
  print(stream, kListUsage);
  print(stream, "\n");
  for (const auto* list :
       {&kMergeStatuses, &kCheckStatuses, &kInspectStatuses, &kDuplicatesStatuses}) {
    printStatuses(stream, *list);
  }
}

void printUsage(std::FILE* stream, Command command) {
  print(stream, "Использование:\n");
  print(stream, textOf(command).usage);
  print(stream, "\n");
  print(stream, kListUsage);
  print(stream, "\n");
  printStatuses(stream, textOf(command).statuses);
}

namespace {

// The command whose arguments are being taken: its usage errors point to its own help.
std::optional<Command> helpTopic;

}  // namespace

std::string_view commandName(Command command) { return textOf(command).name; }

ExitStatus usageError(std::string_view problem) {
  printError(problem);
  std::string topic = helpTopic ? std::string(commandName(*helpTopic)) + " " : std::string();
  printError(std::string(text::kSeeHelp) + topic + std::string(text::kHelpOption));
  return ExitStatus::usageError;
}

namespace {

// An option that another command has: the error says which.
ExitStatus otherCommandsOption(Command command, const Argument& arg) {
  struct Owned {
    std::string_view option;
    Command owner;
  };
  static constexpr Owned kOwned[] = {
      {"--records", Command::inspect}, {"--duplicates", Command::check},
      {"--against", Command::check},   {"--report-duplicates", Command::merge},
      {"--verify", Command::merge},    {"-C", Command::merge}};
  for (const auto& [option, owner] : kOwned) {
    if (owner != command && isArgument(arg, option)) {
      return usageError(std::string(text::kNoSuchOptionFor) + std::string(commandName(command)) +
                        std::string(text::kNoSuchOptionKey) + std::string(option) +
                        std::string(text::kOptionOf) + std::string(commandName(owner)));
    }
  }
  return usageError(std::string(text::kUnknownOption) + shown(arg));
}

}  // namespace

std::optional<Arguments> parseArguments(Command command, std::span<const Argument> args) {
  helpTopic = command;
  Arguments parsed;
  parsed.sources.reserve(args.size());
  bool options = true;
  Argument value;
  ArgumentWalk walk(args);
  for (; walk.more(); walk.next()) {
    const Argument& arg = walk.current();
    if (options && walk.is("--")) {
      options = false;
    } else if (options && isHelp(arg)) {
      parsed.help = true;
      return parsed;
    } else if (options && command == Command::merge && walk.takes(kFolder, value)) {
      parsed.directories.push_back(value);
    } else if (options && command == Command::inspect && walk.is("--records")) {
      parsed.records = true;
    } else if (options && command == Command::check && walk.is("--duplicates")) {
      parsed.duplicates = true;
    } else if (options && command == Command::check && !parsed.againstAt && walk.is("--against")) {
      parsed.againstAt = parsed.sources.size();
    } else if (options && command == Command::merge && walk.is("--verify")) {
      parsed.verify = true;
    } else if (options && command == Command::merge && walk.is("--report-duplicates")) {
      parsed.reportDuplicates = true;
    } else if (options && walk.is("--json")) {
      parsed.json = true;
    } else if (options && walk.takes(kFilesFrom, value)) {
      parsed.sources.push_back({value, true});
    } else if (options && walk.is("--null")) {
      parsed.nullSeparated = true;
    } else if (options && isOption(arg)) {
      return otherCommandsOption(command, arg), std::nullopt;
    } else {
      parsed.sources.push_back({arg, false});
    }
  }
  if (walk.failed()) return std::nullopt;
  if (parsed.sources.empty()) return usageError(text::kNoFiles), std::nullopt;
  if (parsed.againstAt && !againstOne(parsed)) return std::nullopt;
  if (!optionsGoTogether(parsed)) return std::nullopt;
  auto input = [](const FileSource& s) { return s.isList && isArgument(s.path, "-"); };
  if (std::count_if(parsed.sources.begin(), parsed.sources.end(), input) > 1) {
    return usageError(text::kInputTwice), std::nullopt;
  }
  return parsed;
}

}  // namespace vostrel::cli
