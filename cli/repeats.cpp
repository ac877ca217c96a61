#include "cli/repeats.h"

#include "cli/commands.h"
#include "cli/output.h"
#include "diagnostics/duplicate_finder.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

// "120" or "120–380".
std::string numbers(std::int64_t first, std::int64_t last) {
  std::string text = std::to_string(first);
  return first == last ? text : text + "–" + std::to_string(last);
}

std::string records(std::int64_t first, std::int64_t last) {
  return (first == last ? "запись " : "записи ") + numbers(first, last);
}

// "записи 120–380 файла b.fil повторяют записи 5–265 файла a.fil"
std::string runLine(const RepeatRun& run, const std::string& file, const std::string& original) {
  return records(run.first.record, run.last().record) + file +
         (run.length == 1 ? " повторяет " : " повторяют ") +
         records(run.original.record, run.lastOriginal().record) + original;
}

std::string headLine(const std::string& places, const RepeatRun& run) {
  return places + ", первые " + text::count(kRepeatHeadSize, text::kBytes) + ": " + hex(run.head);
}

std::string slot(std::int64_t record) {
  BlockSlot at = blockSlotOf(record);
  return "блок " + std::to_string(at.block) + " ячейка " + std::to_string(at.slot);
}

std::string slots(std::int64_t first, std::int64_t last) {
  return first == last ? slot(first) : slot(first) + " – " + slot(last);
}

RepeatsShown finish(const DuplicateReport& report, const std::string& totalPrefix) {
  for (const auto& file : report.unread) printNotRead(file.path, file.reason);
  if (report.error) {
    printError("Не хватает памяти для поиска повторов");
    return {};
  }
  printLine(stdout, totalPrefix + "Повторяющихся записей: " + std::to_string(report.repeated) +
                        " из " + std::to_string(report.records));
  return {report.repeated > 0, report.unread.empty()};
}

}  // namespace

RepeatsShown showAmaRepeats(const PathList& paths) {
  auto offsets = [](std::int64_t first, std::int64_t last) {
    return numbers(amaRecordOffset(first), amaRecordOffset(last));
  };
  auto print = [&](const RepeatRun& run) {
    auto in = [&](const RecordPlace& place) { return " файла " + shown(paths[place.file]); };
    printLine(stdout, runLine(run, in(run.first), in(run.original)));
    printLine(stdout, headLine("  смещения " + offsets(run.first.record, run.last().record) +
                                   " и " + offsets(run.original.record, run.lastOriginal().record),
                               run));
  };
  return finish(findRepeatedRecords(paths, print), "");
}

RepeatsShown showSlotRepeats(const std::filesystem::path& file, std::int64_t records) {
  auto print = [&](const RepeatRun& run) {
    printLine(stdout, "  " + runLine(run, "", ""));
    printLine(stdout, headLine("    " + slots(run.first.record, run.last().record) + " и " +
                                   slots(run.original.record, run.lastOriginal().record),
                               run));
  };
  return finish(findRepeatedSlots(file, records, print), shown(file) + ": ");
}

int duplicates(const Arguments& args) {
  RepeatsShown result = showAmaRepeats(args.files);
  return !result.complete ? kDefectsFound : result.found ? kRepeats : kOk;
}

}  // namespace vostrel::cli
