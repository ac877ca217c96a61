// The command line's reports in Russian: check's defects and its comparison with the
// sources, inspect's ending of the records, the ranges of repeated records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/ama_inspect.h"
#include "diagnostics/block_file_checker.h"
#include "diagnostics/repeat_finder.h"
#include "diagnostics/source_check.h"

namespace vostrel::text {

// A path as the front end shows it.
using ShownPath = std::function<std::string(const std::filesystem::path&)>;

// The bytes as upper-case hex pairs, separated by spaces.
std::string hex(std::span<const std::uint8_t> bytes);

// check: "FILE: блоков: N, записей: M", or "FILE: дефектов: N" and each defect.
std::string checkedLine(std::string_view file, std::int64_t blocks, std::int64_t records);
std::string defectsLine(std::string_view file, std::int64_t count);
std::string defect(const Defect& d);
// "… и ещё дефектов: K", after the defects listed.
std::string moreDefects(std::int64_t count);

// "запись 5 (смещение 374) файла a.fil", with the file's place in the list when the list
// names it more than once: "(3-го в списке)".
class RecordNames {
 public:
  RecordNames(const PathList& sources, std::vector<bool> namedTwice, ShownPath shown)
      : sources_(sources), twice_(std::move(namedTwice)), shown_(std::move(shown)) {}
  std::string operator()(const RecordPlace& place) const;

 private:
  const PathList& sources_;
  std::vector<bool> twice_;
  ShownPath shown_;
};

// check --against: what 800.fil is beside its sources, and each difference.
std::string matchesLine(std::string_view file, std::int64_t blocks, std::int64_t records);
std::string notProvenLine(std::string_view file, std::size_t unread);
std::string differsLine(std::string_view file, std::int64_t count);
std::string difference(const SourceDefect& d, const RecordNames& name);
std::string moreDifferences(std::int64_t count);

// inspect: "FILE: записей: N; how they end".
std::string inspectLine(std::string_view file, const AmaSummary& summary);

// The repeats: " файла a.fil" with its place in the list when the list names it twice,
// "записи 120–380 файла b.fil повторяют записи 5–265 файла a.fil", the places and first
// bytes under it, and the total line.
std::string inFile(std::string_view file, std::size_t place, bool namedTwice);
std::string repeatLine(const RepeatRun& run, std::string_view file, std::string_view original);
std::string amaRepeatPlaces(const RepeatRun& run);
std::string slotRepeatPlaces(const RepeatRun& run);
std::string repeatsTotal(std::string_view file, std::int64_t repeated, std::int64_t records);
// After a run whose records repeat earlier ones: how many, the first range as repeatLine
// gives it, and that 800.fil took every record all the same. One line, for the window's
// box and for merge --report-duplicates.
std::string repeatsNotice(std::int64_t repeated, std::int64_t records, std::string_view firstRange);
inline constexpr std::string_view kNoMemoryForRepeats = "Не хватает памяти для поиска повторов";

}  // namespace vostrel::text
