// The report of repeated records: the duplicates command's, and the one that merge and
// check add after their own lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "cli/json_report.h"
#include "cli/output.h"
#include "conversion/conversion_run.h"

namespace vostrel::cli {

struct RepeatsShown {
  bool found = false;     // some record repeats an earlier one
  bool complete = false;  // every file was read, so no repeat can be missing
  // How many repeat and the first range, in one line, when some do (showAmaRepeats).
  std::string notice;
};

// Which places of the list hold a path that the list names more than once.
std::vector<bool> namedTwice(const PathList& paths);

// The runs of repeats among the AMA files, in list order, then the total line. Files
// that could not be read are named on standard error.
// merge names them as not searched instead: it has read them once already.
// places, when given, holds each path's place in the list as the user gave it, from 0.
RepeatsShown showAmaRepeats(const PathList& paths,
                            void (*unread)(const std::filesystem::path&,
                                           std::error_code) = printNotRead,
                            std::span<const std::size_t> places = {});
// The search as JSON ({"records", "repeated", "ranges", "notSearched"}), places counted in
// the list as given: places[i] is the place of paths[i] there, or i when empty. Files
// not read are also named on standard error, as not read or as not searched.
Json repeatsAsJson(const PathList& paths, RepeatsShown& shown,
                   void (*unread)(const std::filesystem::path&, std::error_code) = printNotRead,
                   std::span<const std::size_t> places = {});
// The same within the first `records` slots of an 800 file, under its check line.
RepeatsShown showSlotRepeats(const std::filesystem::path& file, std::int64_t records);

}  // namespace vostrel::cli
