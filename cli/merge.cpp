#include "cli/cli.h"
#include "cli/console.h"
#include "conversion/conversion_run.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

int report(const RunResult& result) {
  for (const auto& file : result.unread) {
    printNotRead(text::utf8(file.path), file.reason);
  }
  if (!result.count()) {
    printError(std::string(text::failureLine(result.status)) + ": " + text::reason(result.reason));
    return kOutputFailed;
  }
  printLine(stdout, text::resultLine(result.blockCount));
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
  return report(result);
}

}  // namespace vostrel::cli
