#include "cli/repeats.h"

#include <algorithm>

#include "cli/commands.h"
#include "cli/output.h"
#include "diagnostics/repeat_finder.h"
#include "messages/report_texts.h"

namespace vostrel::cli {
namespace {

using UnreadShown = void (*)(const std::filesystem::path&, std::error_code);

RepeatsShown showTotal(const RepeatReport& report, const std::string& file,
                       UnreadShown unread = printNotRead) {
  for (const auto& unreadFile : report.unread) unread(unreadFile.path, unreadFile.reason);
  if (report.error) {
    printError(text::kNoMemoryForRepeats);
    return {};
  }
  printLine(stdout, text::repeatsTotal(file, report.repeated, report.records));
  return {report.repeated > 0, report.unread.empty(), {}};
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
  auto twice = namedTwice(paths);
  // With its place in the list when the list names it more than once.
  auto in = [&](const RecordPlace& place) {
    const std::size_t at = places.empty() ? place.file : places[place.file];
    return text::inFile(shown(paths[place.file]), at, twice[place.file]);
  };
  std::string firstRange;
  auto print = [&](const RepeatRun& run) {
    const std::string range = text::repeatLine(run, in(run.first), in(run.original));
    if (firstRange.empty()) firstRange = range;
    printLine(stdout, range);
    printLine(stdout, "  " + text::amaRepeatPlaces(run));
  };
  const RepeatReport report = findRepeatedRecords(paths, print);
  RepeatsShown result = showTotal(report, "", unread);
  if (report.repeated > 0) {
    result.notice = text::repeatsNotice(report.repeated, report.records, firstRange);
  }
  return result;
}

RepeatsShown showSlotRepeats(const std::filesystem::path& file, std::int64_t records) {
  auto print = [&](const RepeatRun& run) {
    printLine(stdout, "  " + text::repeatLine(run, "", ""));
    printLine(stdout, "    " + text::slotRepeatPlaces(run));
  };
  return showTotal(findRepeatedSlots(file, records, print), shown(file));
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
  if (report.error) printError(text::kNoMemoryForRepeats);
  shown = {report.repeated > 0, report.unread.empty() && !report.error, {}};
  Json result = repeatsJson(report, runs);
  result["notSearched"] = notSearched;
  return result;
}

}  // namespace vostrel::cli
