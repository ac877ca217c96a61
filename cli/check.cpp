/*
 * Prints what checkBlockFile finds in each file: one line of counts for a well-formed file,
 * otherwise the number of defects and a line for each one listed. The status starts at kOk and can
 * only change to kDefectsFound, while repeats are kept in a flag of their own and weighed after
 * the last file, so the order of the files does not affect the exit status.
 */
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/repeats.h"
#include "diagnostics/block_file_checker.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

std::string describe(const Defect& d) {
  // Built before the switch for the kinds that lie inside a block. An empty file has no place to
  // name, and a partial block gives its offset alone.
  std::string where =
      "блок " + std::to_string(d.block) + ", смещение " + std::to_string(d.offset) + ": ";
  switch (d.kind) {
    case DefectKind::noBlocks:
      return "файл пуст, ожидался хотя бы один блок";
    case DefectKind::partialBlock:
      return "смещение " + std::to_string(d.offset) +
             ": неполный блок в конце файла, ожидалась длина, кратная 2048. Это не файл "
             "800.fil; если это АМА-файл, его показывает vostrel-cli inspect";
    case DefectKind::wrongHeader:
      return where + "заголовок " + hex(d.found) + ", ожидался " + hex(d.expected);
    case DefectKind::recordEndMark:
      return where + "запись начинается с 0x00 — в файле 800.fil так быть не должно";
  }
  return where;
}

}  // namespace

int check(const Arguments& args) {
  int status = kOk;
  bool repeats = false;
  for (const auto& file : args.files) {
    CheckResult result = checkBlockFile(file);
    if (result.error) {
      printNotRead(file, result.error);
      status = kDefectsFound;
    } else if (result.wellFormed()) {
      printLine(stdout, shown(file) + ": блоков: " + std::to_string(result.blocks) +
                            ", записей: " + std::to_string(result.records));
    } else {
      printLine(stdout, shown(file) + ": дефектов: " + std::to_string(result.defectCount));
      for (const auto& defect : result.defects) printLine(stdout, "  " + describe(defect));
      // The result can list fewer defects than it counts: with 25 counted and 20 listed, the
      // closing line reports 5 more.
      auto unlisted = result.defectCount - static_cast<std::int64_t>(result.defects.size());
      if (unlisted > 0) printLine(stdout, "  … и ещё дефектов: " + std::to_string(unlisted));
      status = kDefectsFound;
    }
    // A file of no records, /dev/null say, has nothing to search, and its defect says so.
    if (args.duplicates && !result.error && result.records > 0) {
      // A file with defects is searched too, provided it has records. An incomplete search sets
      // kDefectsFound even when it has found repeats, and that status then hides kRepeats.
      RepeatsShown found = showSlotRepeats(file, result.records);
      repeats = repeats || found.found;
      if (!found.complete) status = kDefectsFound;
    }
  }
  // A defect or an unread file says more than a repeat.
  return status == kOk && repeats ? kRepeats : status;
}

}  // namespace vostrel::cli
