#include "cli/commands.h"

#include <algorithm>

#include "cli/output.h"

namespace vostrel::cli {
namespace {

constexpr std::string_view kMergeUsage =
    "  vostrel-cli merge [-C ПАПКА]... ФАЙЛ...\n"
    "      Собирает записи АМА-файлов в один файл 800.fil в текущей папке,\n"
    "      файлы берутся в заданном порядке, повторы тоже. С -C программа\n"
    "      работает из ПАПКИ: 800.fil ложится туда, и относительные пути ФАЙЛОВ\n"
    "      отсчитываются от неё; каждый следующий -C берётся от предыдущего.\n"
    "      Перед каждым файлом печатает его путь, в конце - число записанных\n"
    "      блоков. Прежний 800.fil заменяется только целиком записанным новым.\n";
constexpr std::string_view kMergeStatuses =
    "Коды завершения merge:\n"
    "  0  800.fil записан, все файлы прочитаны\n"
    "  1  800.fil не создан, не записан или не прочитан ни один файл\n"
    "     (прежний 800.fil не тронут)\n"
    "  2  ошибка в командной строке, ничего не записано\n"
    "  3  800.fil записан, но какие-то файлы не прочитаны\n";
constexpr std::string_view kCheckUsage =
    "  vostrel-cli check ФАЙЛ...\n"
    "      Проверяет, что каждый ФАЙЛ - правильный файл 800: длина кратна 2048,\n"
    "      заголовки блоков идут по порядку, в каждом блоке, кроме последнего,\n"
    "      34 записи, в последнем 1-34 записи и заполнитель 0xC6, ни одна запись\n"
    "      не начинается с 0x00. Запись может сама состоять из 0xC6, поэтому\n"
    "      заполнителем считаются только ячейки целиком из 0xC6 в конце последнего\n"
    "      блока, и последний блок после первого сохраняет одну запись; в\n"
    "      остальных блоках любая ячейка - запись. Печатает число блоков и\n"
    "      записей или найденные дефекты.\n";
constexpr std::string_view kInspectUsage =
    "  vostrel-cli inspect [--records] ФАЙЛ...\n"
    "      Показывает для каждого АМА-файла, сколько записей взяла бы из него\n"
    "      сборка и чем они кончаются. С --records печатает и сами записи:\n"
    "      смещение в файле и 60 переносимых байт в шестнадцатеричном виде.\n";
constexpr std::string_view kCheckStatuses =
    "Коды завершения check и inspect: 0 - все файлы в порядке и прочитаны;\n"
    "  1 - есть дефекты или непрочитанные файлы; 2 - ошибка в командной строке.\n";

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
  print(stream, kMergeUsage);
  print(stream, kCheckUsage);
  print(stream, kInspectUsage);
  print(stream,
        "  vostrel-cli --help       эта справка\n"
        "  vostrel-cli --version    версия программы\n"
        "  vostrel-cli КОМАНДА --help    справка по команде\n\n");
  print(stream, kMergeStatuses);
  print(stream, kCheckStatuses);
}

void printUsage(std::FILE* stream, Command command) {
  print(stream, "Использование:\n");
  print(stream, command == Command::merge   ? kMergeUsage
                : command == Command::check ? kCheckUsage
                                            : kInspectUsage);
  print(stream, "\n");
  print(stream, command == Command::merge ? kMergeStatuses : kCheckStatuses);
}

int usageError(std::string_view problem) {
  print(stderr, "vostrel-cli: ");
  printLine(stderr, problem);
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
    } else if (options && isOption(arg)) {
      return usageError("неизвестный параметр: " + shown(arg)), std::nullopt;
    } else {
      parsed.files.push_back(arg);
    }
  }
  if (parsed.files.empty()) return usageError("не заданы файлы"), std::nullopt;
  return parsed;
}

}  // namespace vostrel::cli
