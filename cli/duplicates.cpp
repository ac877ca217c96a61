// The duplicates command: the report of repeats among the AMA files, and its status.
#include "cli/commands.h"
#include "cli/json_report.h"
#include "cli/output.h"
#include "cli/repeats.h"

namespace vostrel::cli {
namespace {

// An unread file leaves the answer not whole, which says more than a repeat.
ExitStatus statusOf(const RepeatsShown& result) {
  if (!result.complete) return ExitStatus::failed;
  return result.found ? ExitStatus::repeatsFound : ExitStatus::ok;
}

}  // namespace

ExitStatus duplicates(const Arguments& args) {
  if (args.json) {
    RepeatsShown result;
    Json doc{{"command", "duplicates"}};
    doc["duplicates"] = repeatsAsJson(args.files, result);
    const ExitStatus status = statusOf(result);
    doc["exitStatus"] = code(status);
    printJson(doc);
    return status;
  }
  RepeatsShown result = showAmaRepeats(args.files);
  return statusOf(result);
}

}  // namespace vostrel::cli
