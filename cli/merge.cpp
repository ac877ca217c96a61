#include "cli/commands.h"
#include "cli/output.h"
#include "cli/repeats.h"
#include "conversion/conversion_run.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

// The failure line of a run that wrote no 800.fil, on standard error.
void printFailure(const RunResult& result) {
  std::string line(text::failureLine(result.status));
  if (result.reason) line += ": " + text::reason(result.reason, result.obstacle);
  if (auto advice = text::advice(result.status, result.reason); !advice.empty()) {
    line += ". " + std::string(advice) + ".";
  }
  printError(line);
}

ExitStatus statusOf(const RunResult& result) {
  if (!result.blockCount) return ExitStatus::failed;
  return unreadCount(result.notTaken) == 0 ? ExitStatus::ok : ExitStatus::someNotRead;
}

ExitStatus report(const RunResult& result, bool outputBroken) {
  reportNotTaken(result.notTaken);
  if (!result.blockCount) {
    // A standard output that failed is reported as the program ends.
    if (outputBroken) return ExitStatus::failed;
    printFailure(result);
    return ExitStatus::failed;
  }
  printLine(stdout, text::resultLine(*result.blockCount));
  // A normal run, but an 800.fil of filler alone over a good one is worth a word.
  if (result.records == 0) printError(std::string(text::kNoRecords) + ".");
  return statusOf(result);
}

// The files that merge did not take, and their places in the list.
std::pair<PathList, std::vector<std::size_t>> taken(const PathList& paths,
                                                    const RunResult& result) {
  std::vector<bool> took(paths.size(), true);
  for (const SourceNotTaken& file : result.notTaken) took[file.index] = false;
  std::pair<PathList, std::vector<std::size_t>> read;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!took[i]) continue;
    read.first.push_back(paths[i]);
    read.second.push_back(i);
  }
  return read;
}

// The document of a run: each source with what it gave or why not, then the run's own.
Json runJson(const RunResult& result, Json sources) {
  for (const SourceNotTaken& file : result.notTaken) {
    Json& source = sources[file.index];
    if (!source.contains("records")) addTaken(source, {file.records, RecordsEnd::notYet, 0});
    addNotTaken(source, file);
  }
  Json doc{{"command", "merge"}, {"sources", std::move(sources)}};
  doc["status"] = statusName(result.status);
  doc["blocks"] = result.blockCount ? Json(*result.blockCount) : Json(nullptr);
  doc["records"] = result.records;
  if (result.status != RunStatus::completed && result.reason) {
    doc["reason"] = reasonJson(result.reason);
    doc["reason"]["text"] = text::reason(result.reason, result.obstacle);
  }
  return doc;
}

// The run's options for both forms of merge: what was printed must reach standard output
// before 800.fil is replaced, or the earlier one stays; outputBroken says it did not.
RunOptions optionsOf(const Arguments& args, bool& outputBroken) {
  RunOptions options;
  options.verify = args.verify;
  options.mayReplace = [&outputBroken] {
    auto ec = flushStandardOutput();
    outputBroken = bool(ec);
    return ec;
  };
  return options;
}

ExitStatus mergeJson(const Arguments& args) {
  bool outputBroken = false;
  Json sources = Json::array();
  for (std::size_t i = 0; i < args.files.size(); ++i)
    sources.push_back(sourceJson(i, args.files[i]));
  RunOptions options = optionsOf(args, outputBroken);
  options.onFileTaken = [&](std::size_t i, const SourceTaken& t) { addTaken(sources[i], t); };
  auto result = ConversionRun(std::move(options)).run(args.files);
  reportNotTaken(result.notTaken);
  if (!result.blockCount && !outputBroken) printFailure(result);
  Json doc = runJson(result, std::move(sources));
  if (args.reportDuplicates && result.blockCount) {
    auto [read, places] = taken(args.files, result);
    RepeatsShown ignored;
    doc["duplicates"] = repeatsAsJson(read, ignored, printNotSearched, places);
  }
  const ExitStatus status = outputBroken ? ExitStatus::failed : statusOf(result);
  doc["exitStatus"] = code(status);
  printJson(doc);
  return status;
}

// The files that merge did not take, already named, are left out of the report. Then one
// line on the repeats, for a person, on standard error with the other messages: a script
// that reads the report by its lines does not meet it.
void reportRepeats(const PathList& paths, const RunResult& result) {
  auto [read, places] = taken(paths, result);
  const RepeatsShown shown = showAmaRepeats(read, printNotSearched, places);
  if (!shown.notice.empty()) printError(shown.notice);
}

}  // namespace

void reportNotTaken(const NotTakenList& notTaken) {
  for (const SourceNotTaken& file : notTaken) printNotTaken(file);
}

ExitStatus merge(const Arguments& args) {
  if (args.json) return mergeJson(args);
  bool outputBroken = false;
  RunOptions options = optionsOf(args, outputBroken);
  // Each path goes out at once where a script may be reading it to follow the progress;
  // into a file, the lines go in larger writes.
  const bool watched = standardOutputIsWatched();
  auto result = ConversionRun(std::move(options))
                    .run(args.files, [watched](const std::filesystem::path& path) {
                      printLine(stdout, shown(path));
                      if (watched) flushStandardOutput();
                    });
  ExitStatus status = report(result, outputBroken);
  if (args.reportDuplicates && result.blockCount) reportRepeats(args.files, result);
  return status;
}

}  // namespace vostrel::cli
