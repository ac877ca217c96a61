#include "cli/commands.h"
#include "cli/json_report.h"
#include "cli/output.h"
#include "cli/repeats.h"
#include "diagnostics/block_file_checker.h"
#include "diagnostics/source_check.h"
#include "messages/texts.h"

namespace vostrel::cli {
namespace {

std::string describe(const Defect& d) {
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
    case DefectKind::tooLong:
      return "смещение " + std::to_string(d.offset) +
             ": файл дошёл до 2 ГБ, а файл 800.fil всегда короче; дальше он не читался";
  }
  return where;
}

// "запись 5 (смещение 374) файла a.fil", with the file's place in the list when the
// list names it more than once.
class RecordNames {
 public:
  explicit RecordNames(const PathList& sources) : sources_(sources), twice_(namedTwice(sources)) {}

  std::string operator()(const RecordPlace& place) const {
    std::string name = "запись " + std::to_string(place.record) + " (смещение " +
                       std::to_string(amaRecordOffset(place.record)) + ") файла " +
                       shown(sources_[place.file]);
    if (!twice_[place.file]) return name;
    return name + " (" + std::to_string(place.file + 1) + "-го в списке)";
  }

 private:
  const PathList& sources_;
  std::vector<bool> twice_;
};

std::string slotWhere(const SourceDefect& d) {
  return "блок " + std::to_string(d.block) + ", ячейка " + std::to_string(d.slot) + ", смещение " +
         std::to_string(d.offset) + ": ";
}

std::string foundInstead(const SourceDefect& d, const RecordNames& name) {
  switch (d.foundAs) {
    case FoundAs::filler:
      return "стоит заполнитель 0xC6";
    case FoundAs::previous:
      return "стоит " + name(d.foundRecord) + ", та, что ожидалась ячейкой раньше";
    case FoundAs::next:
      return "стоит " + name(d.foundRecord) + ", та, что ожидалась ячейкой позже";
    case FoundAs::other:
      break;
  }
  return "стоят другие байты, первые " + std::to_string(kRepeatHeadSize) + ": " + hex(d.found);
}

std::string describe(const SourceDefect& d, const RecordNames& name) {
  const std::string at = "смещение " + std::to_string(d.offset) + ": ";
  switch (d.kind) {
    case SourceDefectKind::wrongHeader:
      return "блок " + std::to_string(d.block) + ", " + at + "заголовок " + hex(d.foundHeader) +
             ", ожидался " + hex(d.expectedHeader);
    case SourceDefectKind::wrongRecord:
      return slotWhere(d) + "ожидалась " + name(d.expected) + ", а " + foundInstead(d, name);
    case SourceDefectKind::notFiller:
      return slotWhere(d) + "записи кончились, ожидался заполнитель 0xC6, а стоит байт 0x" +
             hex(std::span(d.found).first(1));
    case SourceDefectKind::endedEarly:
      if (d.count == 0) return at + "файл кончился, ожидался блок " + std::to_string(d.block);
      return at + "файл кончился, не хватает записей: " + std::to_string(d.count) +
             ", первая из них — " + name(d.expected);
    case SourceDefectKind::extraBlocks:
      return "блок " + std::to_string(d.block) + ", " + at +
             "лишние блоки после последней записи: " + std::to_string(d.count);
    case SourceDefectKind::partialBlock:
      return at + "неполный блок в конце файла, ожидалась длина, кратная 2048";
  }
  return at;
}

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

Json defectJson(const SourceDefect& d, const RecordNames& name) {
  Json j{{"kind", kindName(d.kind)}, {"block", d.block}, {"slot", d.slot}, {"offset", d.offset}};
  if (d.kind == SourceDefectKind::wrongRecord ||
      (d.kind == SourceDefectKind::endedEarly && d.count > 0)) {
    j["expected"] = placeJson(d.expected);
  }
  if (d.kind == SourceDefectKind::wrongRecord) {
    j["foundAs"] = foundName(d.foundAs);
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
  j["text"] = describe(d, name);
  return j;
}

int againstJson(const std::filesystem::path& file, const PathList& against,
                const SourceCheck& result) {
  Json sources = Json::array();
  for (std::size_t i = 0; i < against.size(); ++i) {
    sources.push_back(sourceJson(i, against[i]));
    addTaken(sources.back(), result.sources[i]);
  }
  for (const auto& u : result.unread) sources[u.index]["reason"] = reasonJson(u.reason);
  for (const auto& s : result.skipped) {
    sources[s.index]["skipped"] = true;
    sources[s.index]["reason"] = reasonJson(s.reason);
  }
  Json doc{{"command", "check"}, {"file", pathJson(file)}, {"sources", sources}};
  if (result.error) doc["reason"] = reasonJson(result.error);
  doc["matches"] = result.matches();
  doc["blocks"] = result.blocks;
  doc["records"] = result.records;
  doc["defectCount"] = result.defectCount;
  Json defects = Json::array();
  RecordNames name(against);
  for (const auto& d : result.defects) defects.push_back(defectJson(d, name));
  doc["defects"] = defects;
  const int status = result.matches() ? kOk : kDefectsFound;
  doc["exitStatus"] = status;
  printJson(doc);
  return status;
}

int checkAgainst(const Arguments& args) {
  if (args.files.size() != 1) {
    return usageError("С ключом --against проверяется один файл, он указывается перед ключом");
  }
  const auto& file = args.files[0];
  SourceCheck result = checkAgainstSources(file, args.against);
  reportNotTaken(result.unread, result.skipped);
  if (result.error) printNotRead(file, result.error);
  if (args.json) return againstJson(file, args.against, result);
  if (result.error) return kDefectsFound;
  if (result.matches()) {
    printLine(stdout, shown(file) + ": совпадает с исходными файлами: блоков " +
                          std::to_string(result.blocks) + ", записей " +
                          std::to_string(result.records));
    return kOk;
  }
  if (!result.unread.empty()) {
    printLine(stdout, shown(file) + ": совпадение не доказано: не прочитано исходных файлов: " +
                          std::to_string(result.unread.size()));
  }
  if (result.defectCount > 0) {
    printLine(stdout, shown(file) + ": расходится с исходными файлами, расхождений: " +
                          std::to_string(result.defectCount));
  }
  RecordNames name(args.against);
  for (const auto& defect : result.defects) printLine(stdout, "  " + describe(defect, name));
  auto unlisted = result.defectCount - static_cast<std::int64_t>(result.defects.size());
  if (unlisted > 0) printLine(stdout, "  … и ещё расхождений: " + std::to_string(unlisted));
  return kDefectsFound;
}

}  // namespace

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

int checkJson(const Arguments& args) {
  int status = kOk;
  Json files = Json::array();
  for (std::size_t i = 0; i < args.files.size(); ++i) {
    CheckResult result = checkBlockFile(args.files[i]);
    Json entry = sourceJson(i, args.files[i]);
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
      j["text"] = describe(d);
      defects.push_back(j);
    }
    entry["defects"] = defects;
    if (!result.wellFormed()) status = kDefectsFound;
    files.push_back(entry);
  }
  printJson({{"command", "check"}, {"files", files}, {"exitStatus", status}});
  return status;
}

int check(const Arguments& args) {
  if (args.againstAt) return checkAgainst(args);
  if (args.json) return checkJson(args);
  int status = kOk;
  bool repeats = false;
  // Where someone watches, each file's lines go out before the next file is read: a
  // check cut short keeps what it found.
  const bool watched = standardOutputIsWatched();
  for (const auto& file : args.files) {
    if (watched) flushStandardOutput();
    CheckResult result = checkBlockFile(file);
    if (result.error) {
      printNotRead(file, result.error);
      status = kDefectsFound;
    } else if (result.wellFormed()) {
      printLine(stdout, shown(file) + ": блоков: " + std::to_string(result.blocks) +
                            ", записей: " + std::to_string(result.records));
    } else {
      printLine(stdout, shown(file) + ": дефектов: " + std::to_string(result.defectCount));
      // Where the reading stopped comes last, after the count of those not listed.
      const bool stopped = result.defects.back().kind == DefectKind::tooLong;
      const auto listed = result.defects.size() - (stopped ? 1 : 0);
      for (std::size_t i = 0; i < listed; ++i) printLine(stdout, "  " + describe(result.defects[i]));
      auto unlisted = result.defectCount - static_cast<std::int64_t>(result.defects.size());
      if (unlisted > 0) printLine(stdout, "  … и ещё дефектов: " + std::to_string(unlisted));
      if (stopped) printLine(stdout, "  " + describe(result.defects.back()));
      status = kDefectsFound;
    }
    // A file of no records, /dev/null say, has nothing to search, and its defect says so.
    if (args.duplicates && !result.error && result.records > 0) {
      RepeatsShown found = showSlotRepeats(file, result.records);
      repeats = repeats || found.found;
      if (!found.complete) status = kDefectsFound;
    }
  }
  // A defect or an unread file says more than a repeat.
  return status == kOk && repeats ? kRepeats : status;
}

}  // namespace vostrel::cli
