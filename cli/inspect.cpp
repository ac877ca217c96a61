#include "cli/commands.h"
#include "cli/json_report.h"
#include "cli/output.h"
#include "diagnostics/ama_inspect.h"
#include "messages/report_texts.h"

namespace vostrel::cli {
namespace {

void printRecord(std::int64_t offset, RecordView record) {
  printLine(stdout, "  " + std::to_string(offset) + ": " + text::hex(record.first<kCarriedSize>()));
}

Json summaryJson(std::size_t index, const std::filesystem::path& file, const AmaSummary& s) {
  Json source = sourceJson(index, file);
  addTaken(source, {s.records, s.opened ? s.end : RecordsEnd::notYet, s.tail});
  source["moreRecords"] = s.moreRecords;
  if (s.end == RecordsEnd::endMark) {
    source["endMarkRecord"] = s.endMarkRecord;
    source["bytesAfterEndMark"] = s.afterEndMark;
    source["moreAfterEndMark"] = s.moreAfterEndMark;
  }
  source["changed"] = s.changed;
  if (!s.opened || s.end == RecordsEnd::readError || s.changed) {
    source["reason"] = reasonJson(s.error);
  }
  return source;
}

ExitStatus inspectJson(const Arguments& args) {
  ExitStatus status = ExitStatus::ok;
  Json sources = Json::array();
  for (std::size_t i = 0; i < args.files.size(); ++i) {
    AmaSummary summary = inspectAmaFile(args.files[i]);
    if (!summary.opened || summary.changed) printNotRead(args.files[i], summary.error);
    if (!summary.opened || summary.end == RecordsEnd::readError || summary.changed) {
      status = ExitStatus::failed;
    }
    sources.push_back(summaryJson(i, args.files[i], summary));
  }
  printJson({{"command", "inspect"}, {"sources", sources}, {"exitStatus", code(status)}});
  return status;
}

}  // namespace

ExitStatus inspect(const Arguments& args) {
  if (args.json) return inspectJson(args);
  ExitStatus status = ExitStatus::ok;
  for (const auto& file : args.files) {
    if (args.records) printLine(stdout, shown(file) + ":");
    AmaSummary summary =
        inspectAmaFile(file, args.records ? RecordVisitor(printRecord) : RecordVisitor());
    if (!summary.opened) {
      printNotRead(file, summary.error);
      status = ExitStatus::failed;
      continue;
    }
    printLine(stdout, text::inspectLine(shown(file), summary));
    if (summary.changed) printNotRead(file, summary.error);
    if (summary.end == RecordsEnd::readError || summary.changed) status = ExitStatus::failed;
  }
  return status;
}

}  // namespace vostrel::cli
