#include "cli/commands.h"
#include "cli/output.h"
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
      printNotRead(unread->path, unread->reason);
      ++unread;
    } else {
      printSkipped(skipped->path, skipped->reason);
      ++skipped;
    }
  }
}

int report(const RunResult& result, bool outputBroken) {
  reportNotTaken(result);
  if (!result.blockCount) {
    // A standard output that failed is reported as the program ends.
    if (outputBroken) return kOutputFailed;
    std::string line(text::failureLine(result.status));
    if (result.reason) line += ": " + text::reason(result.reason);
    printLine(stderr, line);
    return kOutputFailed;
  }
  printLine(stdout, text::resultLine(*result.blockCount));
  return result.unread.empty() ? kOk : kSomeNotRead;
}

bool enterFolders(const std::vector<Argument>& folders) {
  for (const auto& folder : folders) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec) {
      printLine(stderr, "Не удалось перейти в папку " + shown(folder) + ": " + text::reason(ec));
      return false;
    }
  }
  return true;
}

}  // namespace

int merge(const Arguments& args) {
  if (!enterFolders(args.directories)) return kOutputFailed;
  // The path lines go out before the rename: if standard output cannot take them, the
  // earlier 800.fil stays.
  bool outputBroken = false;
  RunOptions options;
  options.mayReplace = [&] {
    auto ec = flushStandardOutput();
    outputBroken = bool(ec);
    return ec;
  };
  // Each path goes out at once, so that a script reading the output sees the progress.
  auto result =
      ConversionRun(std::move(options)).run(args.files, [](const std::filesystem::path& path) {
        printLine(stdout, shown(path));
        std::fflush(stdout);
      });
  return report(result, outputBroken);
}

}  // namespace vostrel::cli
