#include "cli/cli.h"
#include "cli/console.h"
#include "conversion/ama_inspect.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

constexpr text::Plural kBytesNotTaken = {"байт не берётся", "байта не берутся", "байт не берутся"};

void printRecord(std::int64_t offset, RecordView record) {
  printLine(stdout, "  " + std::to_string(offset) + ": " + hex(record.first<kCarriedSize>()));
}

std::string ending(const AmaSummary& s) {
  switch (s.end) {
    case RecordsEnd::shortLeadingPart:
      return "файл короче " + text::count(kLeadingPartSize, text::kBytesOf) + ", записей нет";
    case RecordsEnd::endOfFile:
      return "записи кончаются в конце файла";
    case RecordsEnd::shortTail:
      return "неполный хвост из " + text::count(static_cast<std::int64_t>(s.tail), text::kBytesOf) +
             " отброшен";
    case RecordsEnd::endMark:
      return "метка конца 0x00 в записи " + std::to_string(s.endMarkRecord) + ", за ней ещё " +
             text::count(static_cast<std::int64_t>(s.afterEndMark), kBytesNotTaken);
    case RecordsEnd::readError:
      return "чтение оборвалось: " + text::reason(s.error);
    case RecordsEnd::notYet:
      break;
  }
  return {};
}

}  // namespace

int inspect(const Arguments& args) {
  int status = kOk;
  for (const auto& file : args.files) {
    if (args.records) printLine(stdout, file + ":");
    AmaSummary summary = inspectAmaFile(
        text::pathFromUtf8(file), args.records ? RecordVisitor(printRecord) : RecordVisitor());
    if (!summary.opened) {
      printNotRead(file, summary.error);
      status = kFound;
      continue;
    }
    printLine(stdout,
              file + ": записей: " + std::to_string(summary.records) + "; " + ending(summary));
    if (summary.end == RecordsEnd::readError) status = kFound;
  }
  return status;
}

}  // namespace vostrel::cli
