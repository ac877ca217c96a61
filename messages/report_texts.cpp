#include "messages/report_texts.h"

#include "messages/texts.h"

namespace vostrel::text {
namespace {

constexpr Plural kBytesNotTaken = {"байт не берётся", "байта не берутся", "байт не берутся"};

// "120" or "120–380".
std::string numbers(std::int64_t first, std::int64_t last) {
  std::string text = std::to_string(first);
  return first == last ? text : text + "–" + std::to_string(last);
}

std::string records(std::int64_t first, std::int64_t last) {
  return (first == last ? "запись " : "записи ") + numbers(first, last);
}

std::string_view repeats(const RepeatRun& run) {
  return run.length == 1 ? " повторяет " : " повторяют ";
}

std::string firstBytes(const RepeatRun& run) {
  return ", первые " + count(kRepeatHeadSize, kBytes) + ": " + hex(run.head);
}

// "блок 0, ячейка 13", "блок 0, ячейки 13–15", "блок 0, ячейка 33 – блок 1, ячейка 1".
std::string slots(std::int64_t first, std::int64_t last) {
  BlockSlot from = blockSlotOf(first), to = blockSlotOf(last);
  std::string block = "блок " + std::to_string(from.block);
  if (first == last) return block + ", ячейка " + std::to_string(from.slot);
  if (from.block == to.block) return block + ", ячейки " + numbers(from.slot, to.slot);
  return block + ", ячейка " + std::to_string(from.slot) + " – блок " + std::to_string(to.block) +
         ", ячейка " + std::to_string(to.slot);
}

std::string offsets(std::int64_t first, std::int64_t last) {
  return numbers(amaRecordOffset(first), amaRecordOffset(last));
}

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

std::string afterEndMark(const AmaSummary& s) {
  const std::string at = "метка конца 0x00 в записи " + std::to_string(s.endMarkRecord);
  if (s.afterEndMark == 0 && !s.moreAfterEndMark) return at + ", за ней ничего нет";
  const auto after = static_cast<std::int64_t>(s.afterEndMark);
  return at + ", за ней ещё " +
         (s.moreAfterEndMark ? "более " + count(after, kBytesOf) + " не берутся"
                             : count(after, kBytesNotTaken));
}

std::string ending(const AmaSummary& s) {
  switch (s.end) {
    case RecordsEnd::shortLeadingPart:
      return "файл короче " + count(kLeadingPartSize, kBytesOf) + ", записей нет";
    case RecordsEnd::endOfFile:
      return s.records == 0 ? "после заголовка в файле ничего нет"
                            : "записи кончаются в конце файла";
    case RecordsEnd::shortTail:
      return "в конце неполная запись из " + count(static_cast<std::int64_t>(s.tail), kBytesOf) +
             ", она отброшена";
    case RecordsEnd::endMark:
      return afterEndMark(s);
    case RecordsEnd::readError:
      return "чтение оборвалось: " + reason(s.error);
    case RecordsEnd::notYet:
      if (s.moreRecords) return "записи не кончились, дальше файл не читался";
      break;
  }
  return {};
}

}  // namespace

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::string checkedLine(std::string_view file, std::int64_t blocks, std::int64_t records) {
  return std::string(file) + ": блоков: " + std::to_string(blocks) +
         ", записей: " + std::to_string(records);
}

std::string defectsLine(std::string_view file, std::int64_t count) {
  return std::string(file) + ": дефектов: " + std::to_string(count);
}

std::string defect(const Defect& d) {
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

std::string moreDefects(std::int64_t count) { return "… и ещё дефектов: " + std::to_string(count); }

std::string RecordNames::operator()(const RecordPlace& place) const {
  return "запись " + std::to_string(place.record) + " (смещение " +
         std::to_string(amaRecordOffset(place.record)) + ")" +
         inFile(shown_(sources_[place.file]), place.file, twice_[place.file]);
}

std::string matchesLine(std::string_view file, std::int64_t blocks, std::int64_t records) {
  return std::string(file) + ": совпадает с исходными файлами: блоков " + std::to_string(blocks) +
         ", записей " + std::to_string(records);
}

std::string notProvenLine(std::string_view file, std::size_t unread) {
  return std::string(file) +
         ": совпадение не доказано: не прочитано исходных файлов: " + std::to_string(unread);
}

std::string differsLine(std::string_view file, std::int64_t count) {
  return std::string(file) +
         ": расходится с исходными файлами, расхождений: " + std::to_string(count);
}

std::string difference(const SourceDefect& d, const RecordNames& name) {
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

std::string moreDifferences(std::int64_t count) {
  return "… и ещё расхождений: " + std::to_string(count);
}

std::string inspectLine(std::string_view file, const AmaSummary& summary) {
  return std::string(file) + ": записей: " + (summary.moreRecords ? "более " : "") +
         std::to_string(summary.records) + "; " + ending(summary);
}

std::string inFile(std::string_view file, std::size_t place, bool namedTwice) {
  std::string name = " файла " + std::string(file);
  if (!namedTwice) return name;
  return name + " (" + std::to_string(place + 1) + "-го в списке)";
}

std::string repeatLine(const RepeatRun& run, std::string_view file, std::string_view original) {
  return records(run.first.record, run.last().record) + std::string(file) +
         std::string(repeats(run)) + records(run.original.record, run.lastOriginal().record) +
         std::string(original);
}

std::string amaRepeatPlaces(const RepeatRun& run) {
  return "смещения " + offsets(run.first.record, run.last().record) + " и " +
         offsets(run.original.record, run.lastOriginal().record) + firstBytes(run);
}

std::string slotRepeatPlaces(const RepeatRun& run) {
  return slots(run.first.record, run.last().record) + std::string(repeats(run)) +
         slots(run.original.record, run.lastOriginal().record) + firstBytes(run);
}

std::string repeatsTotal(std::string_view file, std::int64_t repeated, std::int64_t records) {
  std::string counts = " записей: " + std::to_string(repeated) + " из " + std::to_string(records);
  if (file.empty()) return "Повторяющихся" + counts;
  return std::string(file) + ": повторяющихся" + counts;
}

std::string repeatsNotice(std::int64_t repeated, std::int64_t records,
                          std::string_view firstRange) {
  return "Повторяются записи, как бывает, когда снятие данных дали дважды: " +
         std::to_string(repeated) + " из " + std::to_string(records) +
         "; первые повторы: " + std::string(firstRange) +
         ". В 800.fil, как и прежде, вошли все записи, повторы тоже.";
}

}  // namespace vostrel::text
