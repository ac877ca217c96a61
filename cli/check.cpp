/*
 * Carries out the check command in two modes: one block file compared with the sources it should
 * have been made from, or each given file tested by its own structure. check picks the mode, and
 * each mode has a text form and a JSON form built from the same result of the checkers. The JSON
 * forms gather everything into one document and print it last, while the plain text form prints
 * file by file. The exit status comes from the results: a failure outranks repeats found, which
 * outrank ok.
 */
#include "cli/commands.h"
#include "cli/json_report.h"
#include "cli/output.h"
#include "cli/repeats.h"
#include "diagnostics/block_file_checker.h"
#include "diagnostics/source_check.h"
#include "messages/cli_texts.h"
#include "messages/report_texts.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

// These strings are the values of "kind" in the JSON, so changing one changes what readers of the
// output must match. The switch has no default, which lets a compiler warn when a new kind is left
// out; a value outside the enumeration gives an empty name.
std::string_view kindName(SourceDefectKind kind) {
  switch (kind) {
    case SourceDefectKind::wrongHeader:
      return "wrongHeader";
    case SourceDefectKind::wrongRecord:
      return "wrongRecord";
    case SourceDefectKind::notFiller:
      return "notFiller";
    case SourceDefectKind::endedEarly:
      return "endedEarly";
    case SourceDefectKind::extraBlocks:
      return "extraBlocks";
    case SourceDefectKind::partialBlock:
      return "partialBlock";
  }
  return {};
}

std::string_view foundName(FoundAs found) {
  switch (found) {
    case FoundAs::other:
      return "other";
    case FoundAs::filler:
      return "filler";
    case FoundAs::previous:
      return "previous";
    case FoundAs::next:
      return "next";
  }
  return {};
}

// Fields are present only where the kind gives them meaning, so a reader must look at "kind"
// first. "text" is made by the same call as the line in the text form.
Json defectJson(const SourceDefect& d, const text::RecordNames& name) {
  Json j{{"kind", kindName(d.kind)}, {"block", d.block}, {"slot", d.slot}, {"offset", d.offset}};
  // An early end has an expected record only if something is still missing: a count of 3 writes
  // both "expected" and "count", a count of 0 writes "count": 0 alone.
  if (d.kind == SourceDefectKind::wrongRecord ||
      (d.kind == SourceDefectKind::endedEarly && d.count > 0)) {
    j["expected"] = placeJson(d.expected);
  }
  if (d.kind == SourceDefectKind::wrongRecord) {
    j["foundAs"] = foundName(d.foundAs);
    // Only a record found as its neighbour has a place of its own among the sources; for filler or
    // other bytes "foundRecord" is left out.
    if (d.foundAs == FoundAs::previous || d.foundAs == FoundAs::next) {
      j["foundRecord"] = placeJson(d.foundRecord);
    }
  }
  if (d.kind == SourceDefectKind::wrongRecord || d.kind == SourceDefectKind::notFiller) {
    j["found"] = hexString(d.found);
  }
  if (d.kind == SourceDefectKind::wrongHeader) {
    j["expectedHeader"] = hexString(d.expectedHeader);
    j["foundHeader"] = hexString(d.foundHeader);
  }
  if (d.kind == SourceDefectKind::endedEarly || d.kind == SourceDefectKind::extraBlocks) {
    j["count"] = d.count;
  }
  j["text"] = text::difference(d, name);
  return j;
}

// Expects result.sources to run parallel to against, one entry for each source in the same order.
ExitStatus againstJson(const std::filesystem::path& file, const PathList& against,
                       const SourceCheck& result) {
  Json sources = Json::array();
  for (std::size_t i = 0; i < against.size(); ++i) {
    sources.push_back(sourceJson(i, against[i]));
    addTaken(sources.back(), result.sources[i]);
  }
  // The index is a position in against, so the array must be complete before this loop marks
  // entries in it. The loop's file hides the parameter of that name, which is in force again on
  // the next line.
  for (const SourceNotTaken& file : result.notTaken) addNotTaken(sources[file.index], file);
  Json doc{{"command", "check"}, {"file", pathJson(file)}, {"sources", sources}};
  if (result.error) doc["reason"] = reasonJson(result.error);
  doc["matches"] = result.matches();
  doc["blocks"] = result.blocks;
  doc["records"] = result.records;
  doc["defectCount"] = result.defectCount;
  Json defects = Json::array();
  text::RecordNames name(against, namedTwice(against), shown);
  for (const auto& d : result.defects) defects.push_back(defectJson(d, name));
  doc["defects"] = defects;
  const ExitStatus status = result.matches() ? ExitStatus::ok : ExitStatus::failed;
  doc["exitStatus"] = code(status);
  printJson(doc);
  return status;
}

ExitStatus checkAgainst(const Arguments& args) {
  if (args.files.size() != 1) {
    return usageError(text::kAgainstOneFile);
  }
  const auto& file = args.files[0];
  SourceCheck result = checkAgainstSources(file, args.against);
  // Sources not taken and a read error are reported before the form is chosen, so the JSON form
  // tells them here too, beside its document.
  reportNotTaken(result.notTaken);
  if (result.error) printNotRead(file, result.error);
  if (args.json) return againstJson(file, args.against, result);
  if (result.error) return ExitStatus::failed;
  if (result.matches()) {
    printLine(stdout, text::matchesLine(shown(file), result.blocks, result.records));
    return ExitStatus::ok;
  }
  // Unread sources alone can prevent a match: with 2 unread and no defects, only this line is
  // printed and the status is still failed.
  if (const std::size_t unread = unreadCount(result.notTaken); unread > 0) {
    printLine(stdout, text::notProvenLine(shown(file), unread));
  }
  if (result.defectCount > 0) {
    printLine(stdout, text::differsLine(shown(file), result.defectCount));
  }
  text::RecordNames name(args.against, namedTwice(args.against), shown);
  for (const auto& defect : result.defects) {
    printLine(stdout, "  " + text::difference(defect, name));
  }
  // The list may hold fewer defects than were counted: 50 counted and 20 listed leave 30 for the
  // closing line.
  auto unlisted = result.defectCount - static_cast<std::int64_t>(result.defects.size());
  if (unlisted > 0) printLine(stdout, "  " + text::moreDifferences(unlisted));
  return ExitStatus::failed;
}

std::string_view kindName(DefectKind kind) {
  switch (kind) {
    case DefectKind::noBlocks:
      return "noBlocks";
    case DefectKind::partialBlock:
      return "partialBlock";
    case DefectKind::wrongHeader:
      return "wrongHeader";
    case DefectKind::recordEndMark:
      return "recordEndMark";
    case DefectKind::tooLong:
      return "tooLong";
  }
  return {};
}

// The status only moves from ok to failed, so one bad file decides it wherever it stands in the
// list.
ExitStatus checkJson(const Arguments& args) {
  ExitStatus status = ExitStatus::ok;
  Json files = Json::array();
  for (std::size_t i = 0; i < args.files.size(); ++i) {
    CheckResult result = checkBlockFile(args.files[i]);
    Json entry = sourceJson(i, args.files[i]);
    // A file with a read error keeps its entry, with the reason added to the counts and defects,
    // so "files" has one entry for each argument.
    if (result.error) {
      printNotRead(args.files[i], result.error);
      entry["reason"] = reasonJson(result.error);
    }
    entry["blocks"] = result.blocks;
    entry["records"] = result.records;
    entry["defectCount"] = result.defectCount;
    Json defects = Json::array();
    for (const auto& d : result.defects) {
      Json j{{"kind", kindName(d.kind)}, {"block", d.block}, {"offset", d.offset}};
      if (d.kind == DefectKind::wrongHeader) {
        j["expectedHeader"] = hexString(d.expected);
        j["foundHeader"] = hexString(d.found);
      }
      j["text"] = text::defect(d);
      defects.push_back(j);
    }
    entry["defects"] = defects;
    if (!result.wellFormed()) status = ExitStatus::failed;
    files.push_back(entry);
  }
  printJson({{"command", "check"}, {"files", files}, {"exitStatus", code(status)}});
  return status;
}

}  // namespace

// The comparison mode is tested first because it handles the JSON form itself. againstAt is an
// optional position, so a position of 0 selects that mode as well.
ExitStatus check(const Arguments& args) {
  if (args.againstAt) return checkAgainst(args);
  if (args.json) return checkJson(args);
  ExitStatus status = ExitStatus::ok;
  bool repeats = false;
  // Where someone watches, each file's lines go out before the next file is read: a
  // check cut short keeps what it found.
  const bool watched = standardOutputIsWatched();
  for (const auto& file : args.files) {
    if (watched) flushStandardOutput();
    CheckResult result = checkBlockFile(file);
    if (result.error) {
      printNotRead(file, result.error);
      status = ExitStatus::failed;
    } else if (result.wellFormed()) {
      printLine(stdout, text::checkedLine(shown(file), result.blocks, result.records));
    } else {
      printLine(stdout, text::defectsLine(shown(file), result.defectCount));
      // Where the reading stopped comes last, after the count of those not listed.
      const bool stopped = result.defects.back().kind == DefectKind::tooLong;
      // Taking the last defect requires a non-empty list for a file that was read but is not well
      // formed.
      const auto listed = result.defects.size() - (stopped ? 1 : 0);
      for (std::size_t i = 0; i < listed; ++i) {
        printLine(stdout, "  " + text::defect(result.defects[i]));
      }
      // The whole list is subtracted, including a last defect held back: with 30 counted and 21
      // kept, 20 are printed, then 9 more are told, then the stop.
      auto unlisted = result.defectCount - static_cast<std::int64_t>(result.defects.size());
      if (unlisted > 0) printLine(stdout, "  " + text::moreDefects(unlisted));
      if (stopped) printLine(stdout, "  " + text::defect(result.defects.back()));
      status = ExitStatus::failed;
    }
    // A file of no records, /dev/null say, has nothing to search, and its defect says so.
    if (args.duplicates && !result.error && result.records > 0) {
      // A file with defects is searched too, as long as it was read and has records. An incomplete
      // search fails the command even if it found repeats.
      RepeatsShown found = showSlotRepeats(file, result.records);
      repeats = repeats || found.found;
      if (!found.complete) status = ExitStatus::failed;
    }
  }
  // A defect or an unread file says more than a repeat.
  return status == ExitStatus::ok && repeats ? ExitStatus::repeatsFound : status;
}

}  // namespace vostrel::cli
