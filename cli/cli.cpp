#include "cli/cli.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "conversion/conversion_run.h"
#include "messages/texts.h"

#ifndef VOSTREL_VERSION
#define VOSTREL_VERSION "dev"
#endif

namespace vostrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Использование:\n"
    "  vostrel-cli merge [-C ПАПКА] ФАЙЛ...\n"
    "      Собирает записи АМА-файлов в один файл 800.fil в текущей папке,\n"
    "      файлы берутся в заданном порядке, повторы тоже. С -C программа\n"
    "      работает из ПАПКИ: 800.fil ложится туда, и относительные пути ФАЙЛОВ\n"
    "      отсчитываются от неё. Перед каждым файлом печатает его путь, в конце -\n"
    "      число записанных блоков.\n"
    "  vostrel-cli --help       эта справка\n"
    "  vostrel-cli --version    версия программы\n"
    "\n"
    "Коды завершения:\n"
    "  0  800.fil записан, все файлы прочитаны\n"
    "  1  800.fil не создан или не записан (прежний 800.fil не тронут)\n"
    "  2  ошибка в командной строке, ничего не записано\n"
    "  3  800.fil записан, но какие-то файлы не прочитаны\n";

void print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void printLine(std::FILE* stream, std::string_view text) {
  print(stream, text);
  std::fputc('\n', stream);
}

int usageError(std::string_view problem) {
  print(stderr, "vostrel-cli: ");
  printLine(stderr, problem);
  print(stderr, kUsageText);
  return kUsage;
}

struct MergeArgs {
  std::optional<std::string> directory;
  std::vector<std::string> files;
};

// Nullopt after a usage error has been reported.
std::optional<MergeArgs> parseMerge(std::span<const std::string> args) {
  MergeArgs merge;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "-C") {
      if (++i == args.size()) return usageError("после -C нужна папка"), std::nullopt;
      merge.directory = args[i];
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      return usageError("неизвестный параметр: " + arg), std::nullopt;
    } else {
      merge.files.push_back(arg);
    }
  }
  if (merge.files.empty()) return usageError("не заданы файлы"), std::nullopt;
  return merge;
}

int report(const RunResult& result) {
  for (const auto& file : result.unread) {
    printLine(stderr, std::string(text::kNotRead) + text::utf8(file.path) + ": " +
                          text::reason(file.reason));
  }
  if (!result.count()) {
    printLine(stderr, std::string(text::failureLine(result.status)) + ": " +
                          text::reason(result.reason));
    return kOutputFailed;
  }
  printLine(stdout, text::resultLine(result.blockCount));
  return result.unread.empty() ? kOk : kSomeNotRead;
}

int merge(std::span<const std::string> args) {
  auto parsed = parseMerge(args);
  if (!parsed) return kUsage;
  if (parsed->directory) {
    std::error_code ec;
    std::filesystem::current_path(text::pathFromUtf8(*parsed->directory), ec);
    if (ec) {
      printLine(stderr, "Не удалось перейти в папку " + *parsed->directory + ": " +
                            text::reason(ec));
      return kOutputFailed;
    }
  }
  PathList paths;
  paths.reserve(parsed->files.size());
  for (const auto& file : parsed->files) paths.push_back(text::pathFromUtf8(file));
  auto result = ConversionRun().run(
      paths, [](const std::filesystem::path& path) { printLine(stdout, text::utf8(path)); });
  std::fflush(stdout);
  return report(result);
}

}  // namespace

int run(std::span<const std::string> args) {
  if (args.empty()) return usageError("не задана команда");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h") {
    print(stdout, kUsageText);
    return kOk;
  }
  if (command == "--version") {
    printLine(stdout, "vostrel-cli " VOSTREL_VERSION);
    return kOk;
  }
  if (command == "merge") return merge(args.subspan(1));
  return usageError("неизвестная команда: " + command);
}

}  // namespace vostrel::cli
