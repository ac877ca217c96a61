#include "cli/commands.h"

#include <algorithm>

#include "cli/output.h"
#include "diagnostics/duplicate_finder.h"

namespace vostrel::cli {
namespace {

constexpr std::string_view kMergeUsage =
    "  vostrel-cli merge [-C ПАПКА]... [--report-duplicates] ФАЙЛ...\n"
    "      Обрабатывает АМА-файлы: переносит их записи в один файл 800.fil\n"
    "      в текущей папке. Файлы обрабатываются в указанном порядке; файл,\n"
    "      указанный дважды, обрабатывается дважды. С ключом -C файл 800.fil\n"
    "      записывается в ПАПКУ, а ФАЙЛЫ без полного пути ищутся в ней;\n"
    "      каждый следующий -C отсчитывается от предыдущего.\n"
    "      Перед каждым файлом выводится его путь, в конце — число блоков.\n"
    "      Прежний 800.fil заменяется только целиком записанным новым, и\n"
    "      не заменяется, если не прочитан ни один файл.\n"
    "      С ключом --report-duplicates затем выводится отчёт о повторах,\n"
    "      как у duplicates.\n";
constexpr std::string_view kCheckUsage =
    "  vostrel-cli check [--duplicates] ФАЙЛ...\n"
    "      Проверяет, что каждый ФАЙЛ устроен как 800.fil: блоки по 2048 байт\n"
    "      с номерами по порядку, записи и заполнитель 0xC6 в конце. Выводит\n"
    "      число блоков и записей или найденные дефекты. С ключом --duplicates\n"
    "      ищет и повторяющиеся записи внутри файла (место — блок и ячейка).\n";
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
    "      переносит все записи. Память: до 8 байт на запись. ФАЙЛЫ должны быть\n"
    "      обычными файлами: совпадения проверяются повторным чтением.\n";
constexpr std::string_view kMergeStatuses =
    "Коды завершения merge:\n"
    "  0  800.fil записан, все файлы прочитаны\n"
    "  1  800.fil не создан, не записан или не заменён, или не прочитан ни один\n"
    "     файл, или не удалось вывести результат (прежний 800.fil не тронут)\n"
    "  2  ошибка в командной строке, ничего не записано\n"
    "  3  800.fil записан, но некоторые файлы не прочитаны\n"
    "merge --report-duplicates завершается с кодом merge.\n";
constexpr std::string_view kCheckStatuses =
    "Коды завершения check и inspect:\n"
    "  0  все файлы в порядке и прочитаны\n"
    "  1  есть дефекты или непрочитанные файлы\n"
    "  2  ошибка в командной строке\n";
constexpr std::string_view kDuplicatesStatuses =
    "Коды завершения duplicates и check --duplicates:\n"
    "  0  повторов нет\n"
    "  4  есть повторы\n"
    "  1  файл не прочитан (у check — или в нём есть дефекты)\n"
    "  2  ошибка в командной строке\n";

static_assert(kDuplicateBytesPerRecord == 8, "the usage states the figure");

struct CommandText {
  std::string_view usage;
  std::string_view statuses;
};

CommandText textOf(Command command) {
  switch (command) {
    case Command::merge:
      return {kMergeUsage, kMergeStatuses};
    case Command::check:
      return {kCheckUsage, kCheckStatuses};
    case Command::inspect:
      return {kInspectUsage, kCheckStatuses};
    case Command::duplicates:
      return {kDuplicatesUsage, kDuplicatesStatuses};
  }
  return {};
}

// "-CDIR": the folder glued to the option.
std::optional<Argument> gluedFolder(const Argument& arg) {
  const auto& text = arg.native();
  if (text.size() > 2 && text[0] == '-' && text[1] == 'C') return Argument(text.substr(2));
  return std::nullopt;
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

void printUsage(std::FILE* stream) {
  print(stream, "Использование:\n");
  for (auto command : {Command::merge, Command::check, Command::inspect, Command::duplicates}) {
    print(stream, textOf(command).usage);
  }
  print(stream,
        "  vostrel-cli --help             эта справка\n"
        "  vostrel-cli КОМАНДА --help     справка по команде\n"
        "  vostrel-cli --version          версия программы\n"
        "\n");
  print(stream, kMergeStatuses);
  print(stream, kCheckStatuses);
  print(stream, kDuplicatesStatuses);
}

void printUsage(std::FILE* stream, Command command) {
  print(stream, "Использование:\n");
  print(stream, textOf(command).usage);
  print(stream, "\n");
  print(stream, textOf(command).statuses);
}

int usageError(std::string_view problem) {
  printError(problem);
  printLine(stderr, "Подробнее: vostrel-cli --help");
  return kUsage;
}

std::optional<Arguments> parseArguments(Command command, std::span<const Argument> args) {
  Arguments parsed;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Argument& arg = args[i];
    if (options && isArgument(arg, "--")) {
      options = false;
    } else if (options && (isArgument(arg, "--help") || isArgument(arg, "-h"))) {
      parsed.help = true;
      return parsed;
    } else if (options && command == Command::merge && isArgument(arg, "-C")) {
      if (++i == args.size()) return usageError("после -C нужна папка"), std::nullopt;
      parsed.directories.push_back(args[i]);
    } else if (auto folder =
                   options && command == Command::merge ? gluedFolder(arg) : std::nullopt) {
      parsed.directories.push_back(*folder);
    } else if (options && command == Command::inspect && isArgument(arg, "--records")) {
      parsed.records = true;
    } else if (options && command == Command::check && isArgument(arg, "--duplicates")) {
      parsed.duplicates = true;
    } else if (options && command == Command::merge && isArgument(arg, "--report-duplicates")) {
      parsed.reportDuplicates = true;
    } else if (options && isOption(arg)) {
      return usageError("неизвестный ключ: " + shown(arg)), std::nullopt;
    } else {
      parsed.files.push_back(arg);
    }
  }
  if (parsed.files.empty()) return usageError("не указаны файлы"), std::nullopt;
  return parsed;
}

}  // namespace vostrel::cli
