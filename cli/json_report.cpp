/*
 * Builds the parts of the JSON report and writes the finished document. A command makes an entry
 * for a file with sourceJson, then addTaken and addNotTaken put further keys on that same entry.
 * Enumerators and error codes go in as fixed names, so a reader of the report need not know their
 * numbers. A path that is not valid Unicode is kept whole as hex digits, because a JSON string
 * could not hold it.
 */
#include "cli/json_report.h"

#include "cli/output.h"
#include "platform/run_error.h"
#include "messages/texts.h"
#include "unicode/utf.h"

namespace vostrel::cli {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Each unit gives exactly the given number of digits, the highest first, with leading zeros kept:
// the byte 0x0A with 2 digits gives "0a", the unit 0xD800 with 4 gives "d800". digits must stay
// below 8, or the shift that makes the mask would be as wide as its type.
template <typename Units>
std::string hexOf(const Units& units, int digits) {
  std::string text;
  for (auto unit : units) {
    // The mask cuts off the sign: where char is signed, the byte 0xC3 widens to 0xFFFFFFC3, and
    // the mask brings it back to 0xC3.
    const auto value = static_cast<std::uint32_t>(unit) & ((1u << (4 * digits)) - 1);
    for (int d = digits - 1; d >= 0; --d) text += kHexDigits[(value >> (4 * d)) & 0xF];
  }
  return text;
}

struct SystemName {
  std::errc condition;
  const char* code;
};

// Searched from the top by codeOf, which takes the first condition that the error equals. An error
// with no row here still gets a code, "system-N".
constexpr SystemName kSystemNames[] = {
    {std::errc::no_such_file_or_directory, "ENOENT"},
    {std::errc::permission_denied, "EACCES"},
    {std::errc::operation_not_permitted, "EPERM"},
    {std::errc::is_a_directory, "EISDIR"},
    {std::errc::not_a_directory, "ENOTDIR"},
    {std::errc::no_space_on_device, "ENOSPC"},
    {std::errc::read_only_file_system, "EROFS"},
    {std::errc::io_error, "EIO"},
    {std::errc::filename_too_long, "ENAMETOOLONG"},
    {std::errc::too_many_symbolic_link_levels, "ELOOP"},
    {std::errc::no_such_device_or_address, "ENXIO"},
    {std::errc::no_such_device, "ENODEV"},
    {std::errc::too_many_files_open, "EMFILE"},
    {std::errc::too_many_files_open_in_system, "ENFILE"},
    {std::errc::file_too_large, "EFBIG"},
    {std::errc::device_or_resource_busy, "EBUSY"},
    {std::errc::text_file_busy, "ETXTBSY"},
    {std::errc::invalid_argument, "EINVAL"},
    {std::errc::bad_file_descriptor, "EBADF"},
    {std::errc::broken_pipe, "EPIPE"},
    {std::errc::file_exists, "EEXIST"},
    {std::errc::cross_device_link, "EXDEV"},
    {std::errc::no_lock_available, "ENOLCK"},
};

// The program's own reasons by their names, which stay as new ones are added.
std::string_view runErrorName(RunError e) {
  // A value without a case leaves the switch and gives an empty name, which codeOf takes as not
  // found.
  switch (e) {
    case RunError::sourceIsOutput:
      return "sourceIsOutput";
    case RunError::outputTooLarge:
      return "outputTooLarge";
    case RunError::outputNotRegular:
      return "outputNotRegular";
    case RunError::outputLocked:
      return "outputLocked";
    case RunError::sourceNotRereadable:
      return "sourceNotRereadable";
    case RunError::sourceChanged:
      return "sourceChanged";
    case RunError::outputLinkOfOtherUser:
      return "outputLinkOfOtherUser";
    case RunError::lockNotRegular:
      return "lockNotRegular";
    case RunError::lockNotReadable:
      return "lockNotReadable";
    case RunError::outputLinksToSource:
      return "outputLinksToSource";
    case RunError::outputChanged:
      return "outputChanged";
    case RunError::sourceIsDevice:
      return "sourceIsDevice";
    case RunError::sourceTooLarge:
      return "sourceTooLarge";
    case RunError::outputOfOtherOwner:
      return "outputOfOtherOwner";
    case RunError::outputGroupNotKept:
      return "outputGroupNotKept";
    case RunError::lockHeldByOther:
      return "lockHeldByOther";
    case RunError::outputNamedOtherwise:
      return "outputNamedOtherwise";
    case RunError::sourceIsLock:
      return "sourceIsLock";
    case RunError::readBackDiffers:
      return "readBackDiffers";
    case RunError::heldByAnotherProgram:
      return "heldByAnotherProgram";
    case RunError::invalidName:
      return "invalidName";
    case RunError::outputReadOnly:
      return "outputReadOnly";
    case RunError::outputNotWritable:
      return "outputNotWritable";
    case RunError::folderNotWritable:
      return "folderNotWritable";
    case RunError::outputRemoved:
      return "outputRemoved";
    case RunError::noMatch:
      return "noMatch";
    case RunError::noSuchFolder:
      return "noSuchFolder";
  }
  return {};
}

// The program's own category is asked first, as its numbers mean nothing to the system. An error
// with no name of its own goes on to the table, and one that matches no row is given by its
// number: value 1234 becomes "system-1234".
std::string codeOf(std::error_code ec) {
  if (ec.category() == runErrorCategory()) {
    auto name = runErrorName(static_cast<RunError>(ec.value()));
    if (!name.empty()) return std::string(name);
  }
  for (const auto& [condition, code] : kSystemNames) {
    // Compared as a condition, not by number, so an error in Windows's own numbering also matches:
    // ERROR_ACCESS_DENIED is 5 there, yet equals permission_denied and gives "EACCES".
    if (ec == condition) return code;
  }
  return "system-" + std::to_string(ec.value());
}

// A name as the system keeps it: the path's type picks the overload, and leaves the
// other unused. UTF-16 as Windows keeps it, which need not be well-formed.
[[maybe_unused]] Json nameJson(const std::wstring& units, const std::filesystem::path& path) {
  if (utf::isWellFormedUtf16(units)) return utf::toUtf8(units);
  // The hex keeps the name exactly, while "shown" is only for reading: the letter a and then a
  // lone 0xD800 give "0061d800".
  return Json{{"utf16", hexOf(units, 4)}, {"shown", shownUtf8(path)}};
}

// Bytes as POSIX keeps them, UTF-8 or not.
[[maybe_unused]] Json nameJson(const std::string& bytes, const std::filesystem::path& path) {
  if (utf::isUtf8(bytes)) return bytes;
  // Two digits a byte here: the letter a and then the byte 0xFF give "61ff".
  return Json{{"bytes", hexOf(bytes, 2)}, {"shown", shownUtf8(path)}};
}

std::string_view endName(RecordsEnd end) {
  switch (end) {
    case RecordsEnd::notYet:
      return "notRead";
    case RecordsEnd::shortLeadingPart:
      return "shortLeadingPart";
    case RecordsEnd::endOfFile:
      return "endOfFile";
    case RecordsEnd::shortTail:
      return "shortTail";
    case RecordsEnd::endMark:
      return "endMark";
    case RecordsEnd::readError:
      return "readError";
  }
  // Reached only by a value that is none of the enumerators.
  return "notRead";
}

}  // namespace

Json pathJson(const std::filesystem::path& path) { return nameJson(path.native(), path); }

// The text is the general one for the error; runJson in merge writes over it with one that also
// takes the obstacle into account, and keeps the code.
Json reasonJson(std::error_code ec) {
  return Json{{"code", codeOf(ec)}, {"text", text::reason(ec)}};
}

std::string_view statusName(RunStatus status) {
  switch (status) {
    case RunStatus::completed:
      return "completed";
    case RunStatus::outputNotCreated:
      return "outputNotCreated";
    case RunStatus::outputFailed:
      return "outputFailed";
    case RunStatus::outputTooLarge:
      return "outputTooLarge";
    case RunStatus::nothingRead:
      return "nothingRead";
    case RunStatus::outputNotReplaced:
      return "outputNotReplaced";
    case RunStatus::outputNotDurable:
      return "outputNotDurable";
    case RunStatus::outputReadsBackWrong:
      return "outputReadsBackWrong";
  }
  return "unknown";
}

// The file's index counts from 0 and its place from 1, as in sourceJson, so file 0 is place 1. The
// record number goes in as it is.
Json placeJson(const RecordPlace& place) {
  return Json{{"place", place.file + 1}, {"record", place.record}};
}

Json sourceJson(std::size_t index, const std::filesystem::path& path) {
  return Json{{"place", index + 1}, {"path", pathJson(path)}};
}

// Sets the keys by name, so a second call replaces the earlier values. That is why runJson looks
// for "records" before it fills in an entry.
void addTaken(Json& source, const SourceTaken& taken) {
  source["records"] = taken.records;
  source["end"] = endName(taken.end);
  source["droppedBytes"] = taken.dropped;
}

void addNotTaken(Json& source, const SourceNotTaken& file) {
  // The key is written only when true; its absence means that the file was not skipped.
  if (file.kind == NotTakenKind::skipped) source["skipped"] = true;
  source["reason"] = reasonJson(file.reason);
}

Json repeatsJson(const RepeatReport& report, const std::vector<RepeatRun>& runs) {
  // With no runs this stays an empty array, not null.
  Json ranges = Json::array();
  for (const RepeatRun& run : runs) {
    ranges.push_back({{"first", placeJson(run.first)},
                      {"last", placeJson(run.last())},
                      {"original", placeJson(run.original)},
                      {"lastOriginal", placeJson(run.lastOriginal())},
                      {"length", run.length},
                      {"step", run.step},
                      {"head", hexOf(run.head, 2)}});
  }
  // The totals are taken from the report, not summed over the ranges.
  return Json{{"records", report.records}, {"repeated", report.repeated}, {"ranges", ranges}};
}

std::string hexString(std::span<const std::uint8_t> bytes) { return hexOf(bytes, 2); }

// The document becomes one string before anything is written, so if dump throws, nothing of it has
// gone out.
void printJson(const Json& document) {
  // Every string put in is UTF-8: a byte that is not would be a fault here, and throws.
  printUtf8(stdout, document.dump(2) + "\n");
}

}  // namespace vostrel::cli
