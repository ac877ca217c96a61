#include "cli/commands.h"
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

int checkAgainst(const Arguments& args) {
  if (args.files.size() != 1) {
    return usageError("С ключом --against проверяется один файл, он указывается перед ключом");
  }
  const auto& file = args.files[0];
  SourceCheck result = checkAgainstSources(file, args.against);
  reportNotTaken(result.unread, result.skipped);
  if (result.error) {
    printNotRead(file, result.error);
    return kDefectsFound;
  }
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

int check(const Arguments& args) {
  if (args.againstAt) return checkAgainst(args);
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
