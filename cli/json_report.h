// The report in JSON that --json writes instead of the lines: one document on standard
// output. Its form is written down in docs/json.md and docs/report.schema.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "conversion/conversion_run.h"
#include "diagnostics/repeat_finder.h"

namespace vostrel::cli {

using Json = nlohmann::ordered_json;

// A path as a string when its name is well-formed (UTF-8 bytes on POSIX, UTF-16 on
// Windows), else as an object that keeps it whole: {"bytes": hex of the bytes} on POSIX,
// {"utf16": hex of the units, four digits each} on Windows, with "shown", the name as the
// lines show it.
Json pathJson(const std::filesystem::path& path);
// {"code": a stable name, "text": the Russian reason}: RunError's own names, POSIX's for
// the system's (ENOENT, EACCES, …), else "system-N".
Json reasonJson(std::error_code ec);
std::string_view statusName(RunStatus status);
Json placeJson(const RecordPlace& place);
// A source of the list: its place (from 1) and path.
Json sourceJson(std::size_t index, const std::filesystem::path& path);
// What merge takes from a file, on the source's entry.
void addTaken(Json& source, const SourceTaken& taken);
// Why a file was not taken whole, on the source's entry, and whether it was skipped.
void addNotTaken(Json& source, const SourceNotTaken& file);
// Each range of repeats, and the totals, of a search's report.
Json repeatsJson(const RepeatReport& report, const std::vector<RepeatRun>& runs);
// Bytes as lower-case hex digits, two a byte, nothing between.
std::string hexString(std::span<const std::uint8_t> bytes);
// Writes the document and a line end to standard output.
void printJson(const Json& document);

}  // namespace vostrel::cli
