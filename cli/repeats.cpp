#include "cli/repeats.h"

#include <algorithm>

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

// "блок 0, ячейка 13", "блок 0, ячейки 13–15", "блок 0, ячейка 33 – блок 1, ячейка 1".
std::string slots(std::int64_t first, std::int64_t last) {
  BlockSlot from = blockSlotOf(first), to = blockSlotOf(last);
  std::string block = "блок " + std::to_string(from.block);
  if (first == last) return block + ", ячейка " + std::to_string(from.slot);
  if (from.block == to.block) return block + ", ячейки " + numbers(from.slot, to.slot);
  return block + ", ячейка " + std::to_string(from.slot) + " – блок " + std::to_string(to.block) +
         ", ячейка " + std::to_string(to.slot);
}

using UnreadShown = void (*)(const std::filesystem::path&, std::error_code);

RepeatsShown finish(const DuplicateReport& report, const std::string& totalPrefix,
                    UnreadShown unread = printNotRead) {
  for (const auto& file : report.unread) unread(file.path, file.reason);
  if (report.error) {
    printError("Не хватает памяти для поиска повторов");
    return {};
  }
  printLine(stdout, totalPrefix + (totalPrefix.empty() ? "Повторяющихся" : "повторяющихся") +
                        " записей: " + std::to_string(report.repeated) + " из " +
                        std::to_string(report.records));
  return {report.repeated > 0, report.unread.empty()};
}

}  // namespace

std::vector<bool> namedTwice(const PathList& paths) {
  std::vector<std::size_t> order(paths.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return paths[a] < paths[b]; });
  std::vector<bool> twice(paths.size());
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (paths[order[i]] == paths[order[i - 1]]) twice[order[i]] = twice[order[i - 1]] = true;
  }
  return twice;
}

RepeatsShown showAmaRepeats(const PathList& paths, UnreadShown unread,
                            std::span<const std::size_t> places) {
  auto offsets = [](std::int64_t first, std::int64_t last) {
    return numbers(amaRecordOffset(first), amaRecordOffset(last));
  };
  auto twice = namedTwice(paths);
  // " файла a.fil", with its place in the list when the list names it more than once.
  auto in = [&](const RecordPlace& place) {
    std::string name = " файла " + shown(paths[place.file]);
    if (!twice[place.file]) return name;
    const std::size_t at = places.empty() ? place.file : places[place.file];
    return name + " (" + std::to_string(at + 1) + "-й в списке)";
  };
  auto print = [&](const RepeatRun& run) {
    printLine(stdout, runLine(run, in(run.first), in(run.original)));
    printLine(stdout, headLine("  смещения " + offsets(run.first.record, run.last().record) +
                                   " и " + offsets(run.original.record, run.lastOriginal().record),
                               run));
  };
  return finish(findRepeatedRecords(paths, print), "", unread);
}

RepeatsShown showSlotRepeats(const std::filesystem::path& file, std::int64_t records) {
  auto print = [&](const RepeatRun& run) {
    printLine(stdout, "  " + runLine(run, "", ""));
    printLine(stdout, headLine("    " + slots(run.first.record, run.last().record) +
                                   (run.length == 1 ? " повторяет " : " повторяют ") +
                                   slots(run.original.record, run.lastOriginal().record),
                               run));
  };
  return finish(findRepeatedSlots(file, records, print), shown(file) + ": ");
}

Json repeatsAsJson(const PathList& paths, RepeatsShown& shown, UnreadShown unread,
                   std::span<const std::size_t> places) {
  auto placed = [&](RecordPlace p) {
    p.file = places.empty() ? p.file : places[p.file];
    return p;
  };
  std::vector<RepeatRun> runs;
  auto report = findRepeatedRecords(paths, [&](const RepeatRun& run) {
    RepeatRun inList = run;
    inList.first = placed(run.first);
    inList.original = placed(run.original);
    runs.push_back(inList);
  });
  Json notSearched = Json::array();
  for (const auto& file : report.unread) {
    unread(file.path, file.reason);
    Json entry = sourceJson(placed({file.index, 0}).file, file.path);
    entry["reason"] = reasonJson(file.reason);
    notSearched.push_back(entry);
  }
  if (report.error) printError("Не хватает памяти для поиска повторов");
  shown = {report.repeated > 0, report.unread.empty() && !report.error};
  Json result = repeatsJson(report, runs);
  result["notSearched"] = notSearched;
  return result;
}

int duplicates(const Arguments& args) {
  if (args.json) {
    RepeatsShown result;
    Json doc{{"command", "duplicates"}};
    doc["duplicates"] = repeatsAsJson(args.files, result);
    const int status = !result.complete ? kDefectsFound : result.found ? kRepeats : kOk;
    doc["exitStatus"] = status;
    printJson(doc);
    return status;
  }
  RepeatsShown result = showAmaRepeats(args.files);
  return !result.complete ? kDefectsFound : result.found ? kRepeats : kOk;
}

}  // namespace vostrel::cli
