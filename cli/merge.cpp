#include <algorithm>

#include "cli/cli.h"
#include "cli/console.h"
#include "cli/repeats.h"
#include "conversion/conversion_run.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

// The paths not taken, in list order: the output itself is skipped, which is no failure.
void reportNotTaken(const RunResult& result) {
  auto unread = result.unread.begin();
  auto skipped = result.skipped.begin();
  while (unread != result.unread.end() || skipped != result.skipped.end()) {
    if (skipped == result.skipped.end() ||
        (unread != result.unread.end() && unread->index < skipped->index)) {
      printNotRead(text::utf8(unread->path), unread->reason);
      ++unread;
    } else {
      printSkipped(text::utf8(skipped->path), skipped->reason);
      ++skipped;
    }
  }
}

int report(const RunResult& result) {
  reportNotTaken(result);
  if (!result.blockCount) {
    printError(std::string(text::failureLine(result.status)) + ": " + text::reason(result.reason));
    return kOutputFailed;
  }
  printLine(stdout, text::resultLine(*result.blockCount));
  return result.unread.empty() ? kOk : kSomeNotRead;
}

}  // namespace

int merge(const Arguments& args) {
  if (args.directory) {
    std::error_code ec;
    std::filesystem::current_path(text::pathFromUtf8(*args.directory), ec);
    if (ec) {
      printError("Не удалось перейти в папку «" + *args.directory + "»: " + text::reason(ec));
      return kOutputFailed;
    }
  }
  PathList paths;
  paths.reserve(args.files.size());
  for (const auto& file : args.files) paths.push_back(text::pathFromUtf8(file));
  // Each path goes out at once, so that a script reading the output sees the progress.
  auto result = ConversionRun().run(paths, [](const std::filesystem::path& path) {
    printLine(stdout, text::utf8(path));
    std::fflush(stdout);
  });
  int status = report(result);
  if (args.reportDuplicates && result.blockCount) {
    // The files that merge did not take, already named, are left out of the report.
    std::vector<bool> taken(paths.size(), true);
    for (const auto* files : {&result.unread, &result.skipped}) {
      for (const UnreadFile& file : *files) taken[file.index] = false;
    }
    PathList read;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (taken[i]) read.push_back(paths[i]);
    }
    paths = std::move(read);
    showAmaRepeats(paths);
  }
  return status;
}

}  // namespace vostrel::cli
