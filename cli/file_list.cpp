#include "cli/file_list.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/output.h"
#include "messages/texts.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/names.h"
#include "unicode/utf.h"

namespace vostrel::cli {
namespace {

// The names between the separators: line ends (a CR before one dropped) or NULs. nul
// says whether a list of lines holds a NUL, which no name can.
template <typename Char>
std::vector<std::basic_string_view<Char>> splitNames(std::basic_string_view<Char> text,
                                                     bool nullSeparated, bool& nul) {
  const Char end = nullSeparated ? Char(0) : Char('\n');
  nul = !nullSeparated && text.find(Char(0)) != text.npos;
  std::vector<std::basic_string_view<Char>> names;
  while (!text.empty()) {
    std::size_t at = std::min(text.find(end), text.size());
    auto name = text.substr(0, at);
    if (!nullSeparated && !name.empty() && name.back() == Char('\r')) name.remove_suffix(1);
    if (!name.empty()) names.push_back(name);
    text.remove_prefix(std::min(at + 1, text.size()));
  }
  return names;
}

ListNames refused(ListProblem problem, Argument missing = {}) {
  return {{}, problem, std::move(missing)};
}

// PowerShell 5.1's ">" and Notepad's "Unicode" write UTF-16 with a BOM.
ListNames utf16Names(std::string_view bytes, bool bigEndian, bool nullSeparated) {
  auto units = utf::utf16Units(bytes, bigEndian);
  if (!units) return refused(ListProblem::cutUtf16);
  bool nul = false;
  auto parts = splitNames<wchar_t>(*units, nullSeparated, nul);
  if (nul) return refused(ListProblem::nulInLines);
  ListNames list;
  for (auto part : parts) {
    auto name = nameFromUtf16(part);
    if (!name) return refused(ListProblem::loneSurrogate);
    list.names.push_back(std::move(*name));
  }
  return list;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// The names read in one code page, if every one that is not plain ASCII (which reads
// the same in all) names a file that is there; else the first that does not, in missing.
std::optional<std::vector<Argument>> namesInCodePage(const std::vector<std::string_view>& parts,
                                                     unsigned codePage, const NameExists& exists,
                                                     Argument& missing) {
  std::vector<Argument> names;
  for (auto part : parts) {
    auto text = nameInCodePage(part, codePage);
    Argument name = text ? *text : Argument(utf::toUtf16(part));
    if (!text || (!isAscii(part) && !exists(name))) {
      if (missing.empty()) missing = name;
      return std::nullopt;
    }
    names.push_back(std::move(name));
  }
  return names;
}

// Notepad's "ANSI" and PowerShell's "-Encoding Default" write the ANSI code page; cmd's
// "dir /b >" the console's, the OEM one. A Cyrillic name in one reads as other letters
// in the other, so the names that exist tell which it is. A list whose names are found
// in none is refused whole: half of it taken would replace 800.fil without the rest.
ListNames codePageNames(const std::vector<std::string_view>& parts, const NameExists& exists) {
  Argument missing;
  for (unsigned codePage : listCodePages()) {
    if (auto names = namesInCodePage(parts, codePage, exists, missing)) {
      return {*names, ListProblem::none, {}};
    }
  }
  return refused(ListProblem::inNoCodePage, missing);
}

// A list of bytes, its UTF-8 BOM (marked) taken off.
ListNames byteNames(std::string_view bytes, bool marked, bool nullSeparated,
                    const NameExists& exists) {
  bool nul = false;
  auto parts = splitNames<char>(bytes, nullSeparated, nul);
  if (nul) return refused(ListProblem::nulInLines);
  ListNames list;
  for (auto part : parts) {
    auto name = nameFromBytes(part);
    // Bytes that are no name as they are (Windows: not UTF-8) came from a code page.
    if (!name) return marked ? refused(ListProblem::notUtf8) : codePageNames(parts, exists);
    list.names.push_back(std::move(*name));
  }
  return list;
}

bool nameExists(const Argument& name) {
  std::error_code ec;
  return std::filesystem::exists(name, ec);
}

// The whole of a named list, read as raw bytes.
std::optional<std::string> readList(const Argument& path, std::error_code& ec) {
  File file = File::openForReading(path, ec);
  if (!file.isOpen()) return std::nullopt;
  std::string bytes;
  std::uint8_t buffer[65536];
  while (std::size_t n = file.read(buffer, ec)) bytes.append(buffer, buffer + n);
  if (ec) return std::nullopt;
  return bytes;
}

std::optional<std::string> readStandardInput(std::error_code& ec) {
  readStandardInputAsBytes();  // a CR or a 0x1A is part of the list
  std::string bytes;
  char buffer[65536];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin)) bytes.append(buffer, n);
  if (std::ferror(stdin)) {
    ec = {errno ? errno : EIO, std::generic_category()};
    return std::nullopt;
  }
  return bytes;
}

bool isStandardInput(const FileSource& source) {
  return source.isList && source.path == Argument("-");
}

// "Не прочитан список файлов: LIST: REASON".
std::string refusal(const Argument& list, std::string_view reason) {
  return std::string(text::kListNotRead) +
         (list == Argument("-") ? std::string(text::kStandardInput) : shown(list)) + ": " +
         std::string(reason);
}

std::string problemText(const ListNames& list) {
  switch (list.problem) {
    case ListProblem::empty:
      return std::string(text::kListEmpty);
    case ListProblem::nulInLines:
      return std::string(text::kListHasNul);
    case ListProblem::cutUtf16:
      return std::string(text::kListCutUtf16);
    case ListProblem::loneSurrogate:
      return std::string(text::kListLoneSurrogate);
    case ListProblem::notUtf8:
      return std::string(text::kListNotUtf8);
    case ListProblem::inNoCodePage:
      return std::string(text::kListInNoCodePage) + "«" + shown(list.missing) + "»" +
             std::string(text::kListSaveAsUtf8);
    case ListProblem::none:
      break;
  }
  return {};
}

// The first list that reads the same pipe, terminal or standard input as a list before
// it (/dev/stdin after "-", say).
const FileSource* readAgain(std::span<const FileSource> sources) {
  std::vector<FileId> seen;
  for (const FileSource& source : sources) {
    if (!source.isList) continue;
    std::error_code ec;
    auto info = isStandardInput(source) ? standardInputInfo() : fileInfo(source.path, ec);
    if (!info || info->kind != FileKind::other) continue;
    if (std::find(seen.begin(), seen.end(), info->id) != seen.end()) return &source;
    seen.push_back(info->id);
  }
  return nullptr;
}

}  // namespace

ListNames namesInList(std::string_view bytes, bool nullSeparated, const NameExists& exists) {
  ListNames list;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    list = utf16Names(bytes.substr(2), bytes[0] == '\xFE', nullSeparated);
  } else {
    const bool marked = bytes.starts_with("\xEF\xBB\xBF");  // Notepad's UTF-8
    if (marked) bytes.remove_prefix(3);
    list = byteNames(bytes, marked, nullSeparated, exists ? exists : NameExists(nameExists));
  }
  if (list.problem == ListProblem::none && list.names.empty()) list.problem = ListProblem::empty;
  return list;
}

bool listsReadOnce(std::span<const FileSource> sources) {
  const FileSource* again = readAgain(sources);
  if (again) usageError(refusal(again->path, text::kListReadAgain));
  return !again;
}

GatheredFiles gatherFiles(std::span<const FileSource> sources, bool nullSeparated) {
  GatheredFiles gathered;
  gathered.files.reserve(sources.size());
  for (const FileSource& source : sources) {
    if (!source.isList) {
      for (auto& file : expandWildcards(source.path)) gathered.files.push_back(std::move(file));
      continue;
    }
    std::error_code ec;
    auto bytes = isStandardInput(source) ? readStandardInput(ec) : readList(source.path, ec);
    if (!bytes) {
      printError(refusal(source.path, text::reason(ec)));
      return {{}, ExitStatus::failed};
    }
    ListNames list = namesInList(*bytes, nullSeparated);
    if (list.problem == ListProblem::nulInLines) {
      usageError(refusal(source.path, problemText(list)));
      return {{}, ExitStatus::usageError};
    }
    if (list.problem != ListProblem::none) {
      printError(refusal(source.path, problemText(list)));
      return {{}, ExitStatus::failed};
    }
    for (auto& file : list.names) gathered.files.push_back(std::move(file));
  }
  return gathered;
}

}  // namespace vostrel::cli
