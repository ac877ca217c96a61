#include "cli/commands.h"
#include "cli/output.h"
#include "conversion/ama_inspect.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

void printRecord(std::int64_t offset, RecordView record) {
  printLine(stdout, "  " + std::to_string(offset) + ": " + hex(record.first<kCarriedSize>()));
}

// A count that stopped at its cap is "более N".
std::string counted(std::int64_t count, bool capped) {
  return (capped ? "более " : "") + std::to_string(count);
}

std::string ending(const AmaSummary& s) {
  switch (s.end) {
    case RecordsEnd::shortLeadingPart:
      return "файл короче 64 байт, записей нет";
    case RecordsEnd::endOfFile:
      return "записи кончаются в конце файла";
    case RecordsEnd::shortTail:
      return "неполный хвост из " + std::to_string(s.tail) + " байт отброшен";
    case RecordsEnd::endMark:
      return "метка конца 0x00 в записи " + std::to_string(s.endMarkRecord) + ", за ней ещё " +
             counted(static_cast<std::int64_t>(s.afterEndMark), s.moreAfterEndMark) +
             " байт не берутся";
    case RecordsEnd::notYet:
      if (s.moreRecords) return "записи не кончились, дальше файл не читался";
      break;
    case RecordsEnd::readError:
      return "чтение оборвалось: " + text::reason(s.error);
  }
  return {};
}

}  // namespace

int inspect(const Arguments& args) {
  int status = kOk;
  for (const auto& file : args.files) {
    if (args.records) printLine(stdout, shown(file) + ":");
    AmaSummary summary =
        inspectAmaFile(file, args.records ? RecordVisitor(printRecord) : RecordVisitor());
    if (!summary.opened) {
      printNotRead(file, summary.error);
      status = kDefectsFound;
      continue;
    }
    printLine(stdout, shown(file) + ": записей: " + counted(summary.records, summary.moreRecords) +
                          "; " + ending(summary));
    if (summary.end == RecordsEnd::readError) status = kDefectsFound;
  }
  return status;
}

}  // namespace vostrel::cli
