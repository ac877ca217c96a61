#include "cli/repeats.h"

#include "cli/cli.h"
#include "cli/console.h"
#include "conversion/duplicate_finder.h"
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
  return places + ", первые " + std::to_string(kRepeatHeadSize) + " байт: " + hex(run.head);
}

std::string slot(std::int64_t record) {
  BlockSlot at = blockSlotOf(record);
  return "блок " + std::to_string(at.block) + " ячейка " + std::to_string(at.slot);
}

std::string slots(std::int64_t first, std::int64_t last) {
  return first == last ? slot(first) : slot(first) + " – " + slot(last);
}

RepeatsShown finish(const DuplicateReport& report, const std::string& totalPrefix) {
  for (const auto& file : report.unread) printNotRead(text::utf8(file.path), file.reason);
  if (report.error) {
    printLine(stderr, "Не хватает памяти для поиска повторов");
    return {};
  }
  printLine(stdout, totalPrefix + "Повторяющихся записей: " + std::to_string(report.repeated) +
                        " из " + std::to_string(report.records));
  return {report.repeated > 0, report.unread.empty()};
}

}  // namespace

RepeatsShown showAmaRepeats(const PathList& paths) {
  auto print = [&](const RepeatRun& run) {
    auto in = [&](const RecordPlace& place) { return " файла " + text::utf8(paths[place.file]); };
    printLine(stdout, runLine(run, in(run.first), in(run.original)));
    printLine(stdout, headLine("  смещения " +
                                   numbers(amaRecordOffset(run.first.record),
                                           amaRecordOffset(run.last().record)) +
                                   " и " +
                                   numbers(amaRecordOffset(run.original.record),
                                           amaRecordOffset(run.lastOriginal().record)),
                               run));
  };
  return finish(findRepeatedRecords(paths, print), "");
}

RepeatsShown showSlotRepeats(const std::string& file, std::int64_t records) {
  auto print = [&](const RepeatRun& run) {
    printLine(stdout, "  " + runLine(run, "", ""));
    printLine(stdout, headLine("    " + slots(run.first.record, run.last().record) + " и " +
                                   slots(run.original.record, run.lastOriginal().record),
                               run));
  };
  return finish(findRepeatedSlots(text::pathFromUtf8(file), records, print), file + ": ");
}

int duplicates(const Arguments& args) {
  PathList paths;
  for (const auto& file : args.files) paths.push_back(text::pathFromUtf8(file));
  RepeatsShown shown = showAmaRepeats(paths);
  return !shown.complete ? kFound : shown.found ? kRepeats : kOk;
}

}  // namespace vostrel::cli
