// What the commands share: printing, the usage, and the parsing of their arguments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vostrel::cli {

void print(std::FILE* stream, std::string_view text);
void printLine(std::FILE* stream, std::string_view text);
void printUsage(std::FILE* stream);
// "vostrel-cli: MESSAGE" on standard error.
void printError(std::string_view message);
// "vostrel-cli: Не прочитан: PATH: REASON" on standard error.
void printNotRead(std::string_view path, std::error_code reason);
// "Пропущен: PATH: REASON" on standard error.
void printSkipped(std::string_view path, std::error_code reason);
// The bytes as upper-case hex pairs, separated by spaces.
std::string hex(std::span<const std::uint8_t> bytes);
// Reports a usage error with the usage; gives the exit status for it.
int usageError(std::string_view problem);

struct Arguments {
  std::optional<std::string> directory;  // -C
  bool records = false;                  // --records
  bool duplicates = false;               // --duplicates
  bool reportDuplicates = false;         // --report-duplicates
  std::vector<std::string> files;
};

enum class Accepts { directory, records, duplicates, reportDuplicates };

// Options, then files ("--" ends the options); nullopt once a usage error is reported.
std::optional<Arguments> parseArguments(std::span<const std::string> args,
                                        std::initializer_list<Accepts> accepted);

int merge(const Arguments& args);
int check(const Arguments& args);
int inspect(const Arguments& args);
int duplicates(const Arguments& args);

}  // namespace vostrel::cli
