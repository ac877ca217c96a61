#include "cli/commands.h"
#include "cli/output.h"
#include "cli/repeats.h"
#include "conversion/conversion_run.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

int report(const RunResult& result, bool outputBroken) {
  reportNotTaken(result.unread, result.skipped);
  if (!result.blockCount) {
    // A standard output that failed is reported as the program ends.
    if (outputBroken) return kOutputFailed;
    std::string line(text::failureLine(result.status));
    if (result.reason) line += ": " + text::reason(result.reason, result.obstacle);
    if (auto advice = text::advice(result.status, result.reason); !advice.empty()) {
      line += ". " + std::string(advice) + ".";
    }
    printError(line);
    return kOutputFailed;
  }
  printLine(stdout, text::resultLine(*result.blockCount));
  // A normal run, but an 800.fil of filler alone over a good one is worth a word.
  if (result.records == 0) printError(std::string(text::kNoRecords) + ".");
  return result.unread.empty() ? kOk : kSomeNotRead;
}

// The files that merge did not take, already named, are left out of the report.
void reportRepeats(const PathList& paths, const RunResult& result) {
  std::vector<bool> taken(paths.size(), true);
  for (const auto* files : {&result.unread, &result.skipped}) {
    for (const UnreadFile& file : *files) taken[file.index] = false;
  }
  PathList read;
  std::vector<std::size_t> places;  // the place of each in the list as given
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!taken[i]) continue;
    read.push_back(paths[i]);
    places.push_back(i);
  }
  showAmaRepeats(read, printNotSearched, places);
}

}  // namespace

void reportNotTaken(const std::vector<UnreadFile>& unread, const std::vector<UnreadFile>& skipped) {
  auto u = unread.begin();
  auto s = skipped.begin();
  while (u != unread.end() || s != skipped.end()) {
    if (s == skipped.end() || (u != unread.end() && u->index < s->index)) {
      printUnread(*u);
      ++u;
    } else {
      printSkipped(s->path, s->reason);
      ++s;
    }
  }
}

int merge(const Arguments& args) {
  // The path lines go out before the rename: if standard output cannot take them, the
  // earlier 800.fil stays.
  bool outputBroken = false;
  RunOptions options;
  options.verify = args.verify;
  options.mayReplace = [&] {
    auto ec = flushStandardOutput();
    outputBroken = bool(ec);
    return ec;
  };
  // Each path goes out at once where a script may be reading it to follow the progress;
  // into a file, the lines go in larger writes.
  const bool watched = standardOutputIsWatched();
  auto result = ConversionRun(std::move(options))
                    .run(args.files, [watched](const std::filesystem::path& path) {
                      printLine(stdout, shown(path));
                      if (watched) flushStandardOutput();
                    });
  int status = report(result, outputBroken);
  if (args.reportDuplicates && result.blockCount) reportRepeats(args.files, result);
  return status;
}

}  // namespace vostrel::cli
