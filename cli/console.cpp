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
    "      Собирает записи АМА-файлов в один файл 800.fil в текущей папке,\n"
    "      файлы берутся в заданном порядке, повторы тоже. С -C программа\n"
    "      работает из ПАПКИ: 800.fil ложится туда, и относительные пути ФАЙЛОВ\n"
    "      отсчитываются от неё. Перед каждым файлом печатает его путь, в конце -\n"
    "      число записанных блоков. С --report-duplicates после этого печатает\n"
    "      отчёт о повторяющихся записях, как duplicates.\n"
    "  vostrel-cli check [--duplicates] ФАЙЛ...\n"
    "      Проверяет, что каждый ФАЙЛ - правильный файл 800: длина кратна 2048,\n"
    "      заголовки блоков идут по порядку, в каждом блоке, кроме последнего,\n"
    "      34 записи, в последнем 1-34 записи и заполнитель 0xC6, ни одна запись\n"
    "      не начинается с 0x00. Запись может сама состоять из 0xC6, поэтому\n"
    "      заполнителем считаются только ячейки целиком из 0xC6 в конце последнего\n"
    "      блока, и последний блок после первого сохраняет одну запись; в\n"
    "      остальных блоках любая ячейка - запись. Печатает число блоков и\n"
    "      записей или найденные дефекты. С --duplicates ищет и повторяющиеся\n"
    "      записи внутри файла, с местами в виде блока и ячейки (с 0).\n"
    "  vostrel-cli inspect [--records] ФАЙЛ...\n"
    "      Показывает для каждого АМА-файла, сколько записей взяла бы из него\n"
    "      сборка и чем они кончаются. С --records печатает и сами записи:\n"
    "      смещение в файле и 60 переносимых байт в шестнадцатеричном виде.\n"
    "  vostrel-cli duplicates ФАЙЛ...\n"
    "      Ищет в АМА-файлах, взятых как при сборке, записи, 60 переносимых байт\n"
    "      которых совпадают с более ранней записью: так бывает, когда данные\n"
    "      сняты дважды. Повторы подряд печатает одним диапазоном: номера записей\n"
    "      (с 0) и файлы, смещения и первые 16 байт; в конце - строку\n"
    "      \"Повторяющихся записей: N из M\". Только показывает: сборка берёт все\n"
    "      записи. Память: 12 байт на запись. Совпадение хеша проверяется\n"
    "      перечитыванием записи, поэтому ФАЙЛЫ должны быть обычными файлами.\n"
    "  vostrel-cli --help       эта справка\n"
    "  vostrel-cli --version    версия программы\n"
    "\n"
    "Коды завершения merge:\n"
    "  0  800.fil записан, все файлы прочитаны\n"
    "  1  800.fil не создан или не записан (прежний 800.fil не тронут)\n"
    "  2  ошибка в командной строке, ничего не записано\n"
    "  3  800.fil записан, но какие-то файлы не прочитаны\n"
    "Коды завершения check и inspect: 0 - все файлы в порядке и прочитаны;\n"
    "  1 - есть дефекты или непрочитанные файлы; 2 - ошибка в командной строке.\n"
    "Коды завершения duplicates и check --duplicates: 0 - повторов нет; 4 - есть\n"
    "  повторы; 1 - какой-то файл не прочитан (у check и дефекты); 2 - ошибка в\n"
    "  командной строке. merge --report-duplicates завершается с кодом merge.\n";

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
  printLine(stderr, std::string(text::kNotRead) + std::string(path) + ": " + text::reason(reason));
}

void printSkipped(std::string_view path, std::error_code reason) {
  printLine(stderr, std::string(text::kSkipped) + std::string(path) + ": " + text::reason(reason));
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

int usageError(std::string_view problem) {
  print(stderr, "vostrel-cli: ");
  printLine(stderr, problem);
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
      return usageError("неизвестный параметр: " + arg), std::nullopt;
    } else {
      parsed.files.push_back(arg);
    }
  }
  if (parsed.files.empty()) return usageError("не заданы файлы"), std::nullopt;
  return parsed;
}

}  // namespace vostrel::cli
