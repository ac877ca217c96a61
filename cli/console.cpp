#include "cli/console.h"

#include <algorithm>

#include "cli/cli.h"
#include "conversion/duplicate_finder.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Использование:\n"
    "  vostrel-cli merge [-C ПАПКА] [--report-duplicates] ФАЙЛ...\n"
    "      Обрабатывает АМА-файлы: переносит их записи в один файл 800.fil\n"
    "      в текущей папке. Файлы обрабатываются в указанном порядке; файл,\n"
    "      указанный дважды, обрабатывается дважды. С ключом -C файл 800.fil\n"
    "      записывается в ПАПКУ, а ФАЙЛЫ без полного пути ищутся в ней.\n"
    "      Перед каждым файлом выводится его путь, в конце — число блоков.\n"
    "      С ключом --report-duplicates затем выводится отчёт о повторах,\n"
    "      как у duplicates.\n"
    "  vostrel-cli check [--duplicates] ФАЙЛ...\n"
    "      Проверяет, что каждый ФАЙЛ устроен как 800.fil: блоки по 2048 байт\n"
    "      с номерами по порядку, записи и заполнитель 0xC6 в конце. Выводит\n"
    "      число блоков и записей или найденные дефекты. С ключом --duplicates\n"
    "      ищет и повторяющиеся записи внутри файла (место — блок и ячейка).\n"
    "  vostrel-cli inspect [--records] ФАЙЛ...\n"
    "      Показывает для каждого АМА-файла, сколько записей из него возьмёт\n"
    "      обработка и где они кончаются. С ключом --records выводит и сами\n"
    "      записи: смещение в файле и те 60 байт, что попадут в 800.fil.\n"
    "  vostrel-cli duplicates ФАЙЛ...\n"
    "      Ищет в АМА-файлах записи, которые повторяют более раннюю запись\n"
    "      (те же 60 байт, что попадут в 800.fil): так бывает, когда данные\n"
    "      сняты дважды. Повторы подряд выводятся одним диапазоном, в конце —\n"
    "      строка «Повторяющихся записей: N из M». Ничего не удаляет: обработка\n"
    "      переносит все записи. Память: 12 байт на запись. ФАЙЛЫ должны быть\n"
    "      обычными файлами: совпадения проверяются повторным чтением.\n"
    "  vostrel-cli --help       эта справка\n"
    "  vostrel-cli --version    версия программы\n"
    "\n"
    "Коды завершения merge:\n"
    "  0  800.fil записан, все файлы прочитаны\n"
    "  1  800.fil не создан или не записан (прежний 800.fil не тронут)\n"
    "  2  ошибка в командной строке, ничего не записано\n"
    "  3  800.fil записан, но некоторые файлы не прочитаны\n"
    "Коды завершения check и inspect:\n"
    "  0  все файлы в порядке и прочитаны\n"
    "  1  есть дефекты или непрочитанные файлы\n"
    "  2  ошибка в командной строке\n"
    "Коды завершения duplicates и check --duplicates:\n"
    "  0  повторов нет\n"
    "  4  есть повторы\n"
    "  1  файл не прочитан (у check — или в нём есть дефекты)\n"
    "  2  ошибка в командной строке\n"
    "merge --report-duplicates завершается с кодом merge.\n";

static_assert(kDuplicateBytesPerRecord == 12, "the usage states the figure");

}  // namespace

void print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void printLine(std::FILE* stream, std::string_view text) {
  print(stream, text);
  std::fputc('\n', stream);
}

void printUsage(std::FILE* stream) { print(stream, kUsageText); }

void printNotRead(std::string_view path, std::error_code reason) {
  printError(std::string(text::kNotRead) + std::string(path) + ": " + text::reason(reason));
}

void printSkipped(std::string_view path, std::error_code reason) {
  printError(std::string(text::kSkipped) + std::string(path) + ": " + text::reason(reason));
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

void printError(std::string_view message) {
  print(stderr, "vostrel-cli: ");
  printLine(stderr, message);
}

int usageError(std::string_view problem) {
  printError(problem);
  printUsage(stderr);
  return kUsage;
}

std::optional<Arguments> parseArguments(std::span<const std::string> args,
                                        std::initializer_list<Accepts> accepted) {
  auto accepts = [&](Accepts a) {
    return std::find(accepted.begin(), accepted.end(), a) != accepted.end();
  };
  Arguments parsed;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "-C" && accepts(Accepts::directory)) {
      if (++i == args.size()) return usageError("после -C нужна папка"), std::nullopt;
      parsed.directory = args[i];
    } else if (options && arg == "--records" && accepts(Accepts::records)) {
      parsed.records = true;
    } else if (options && arg == "--duplicates" && accepts(Accepts::duplicates)) {
      parsed.duplicates = true;
    } else if (options && arg == "--report-duplicates" && accepts(Accepts::reportDuplicates)) {
      parsed.reportDuplicates = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      return usageError("неизвестный ключ: " + arg), std::nullopt;
    } else {
      parsed.files.push_back(arg);
    }
  }
  if (parsed.files.empty()) return usageError("не указаны файлы"), std::nullopt;
  return parsed;
}

}  // namespace vostrel::cli
