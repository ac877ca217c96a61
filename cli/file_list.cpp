#include "cli/file_list.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/output.h"
#include "messages/texts.h"
#include "platform/file.h"
#include "unicode/utf.h"

#ifdef _WIN32
#include "platform/code_page.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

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
#ifdef _WIN32
    list.names.emplace_back(std::wstring(part));  // as a Windows name, well-formed or not
#else
    if (!utf::isWellFormedUtf16(part)) return refused(ListProblem::loneSurrogate);
    list.names.emplace_back(utf::toUtf8(part));
#endif
  }
  return list;
}

#ifdef _WIN32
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
    auto text = fromCodePage(part, codePage);
    Argument name(text ? *text : utf::toUtf16(part));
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
// in the other, so the names that exist tell which it is; ANSI first, as the code page
// of the programs with windows. A list whose names are found in neither is refused
// whole: half of it taken would replace 800.fil without the rest.
ListNames codePageNames(const std::vector<std::string_view>& parts, const NameExists& exists) {
  Argument missing;
  for (unsigned codePage : {ansiCodePage(), oemCodePage()}) {
    if (auto names = namesInCodePage(parts, codePage, exists, missing)) {
      return {*names, ListProblem::none, {}};
    }
  }
  return refused(ListProblem::inNoCodePage, missing);
}
#endif

// A list of bytes, its UTF-8 BOM (marked) taken off.
ListNames byteNames(std::string_view bytes, bool marked, bool nullSeparated,
                    const NameExists& exists) {
  bool nul = false;
  auto parts = splitNames<char>(bytes, nullSeparated, nul);
  if (nul) return refused(ListProblem::nulInLines);
  ListNames list;
#ifdef _WIN32
  if (!utf::isUtf8(bytes)) {
    return marked ? refused(ListProblem::notUtf8) : codePageNames(parts, exists);
  }
  for (auto part : parts) list.names.emplace_back(utf::toUtf16(part));
#else
  (void)marked;
  (void)exists;
  for (auto part : parts) list.names.emplace_back(std::string(part));  // names are bytes
#endif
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
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);  // a CR or a 0x1A is part of the list
#endif
  std::string bytes;
  char buffer[65536];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin)) bytes.append(buffer, n);
  if (std::ferror(stdin)) {
    ec = {errno ? errno : EIO, std::generic_category()};
    return std::nullopt;
  }
  return bytes;
}

#ifdef _WIN32
bool sameLetter(wchar_t a, wchar_t b) {
  return a == b || ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}
#else
bool sameLetter(char a, char b) { return a == b; }
#endif

// By name as Windows compares names, then exactly, so that the order is always the same.
bool lessByName(const Argument& a, const Argument& b) {
#ifdef _WIN32
  const auto &x = a.native(), &y = b.native();
  int order = ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                     static_cast<int>(y.size()), TRUE);
  if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
#endif
  return a.native() < b.native();
}

bool hasWildcard(const Argument::string_type& text) {
  return text.find_first_of(Argument("*?").native()) != Argument::string_type::npos;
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

bool matchesWildcard(const Argument::string_type& pattern, const Argument::string_type& name) {
  // Greedy with one step back to the last *, which suffices for * and ? alone.
  std::size_t p = 0, n = 0, star = Argument::string_type::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || sameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != Argument::string_type::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<Argument> expandWildcards(const Argument& name) {
  auto pattern = name.filename().native();
  if (!hasWildcard(pattern) || hasWildcard(name.parent_path().native())) return {name};
  // The folder as the user spelled it, separator and all.
  const auto& text = name.native();
  const auto prefix = text.substr(0, text.size() - pattern.size());
  std::vector<Argument> found;
  std::error_code ec;
  Argument folder = name.parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(
           folder.empty() ? Argument(".") : folder, ec)) {
    const Argument entryName = entry.path().filename();
    if (matchesWildcard(pattern, entryName.native())) found.emplace_back(prefix + entryName.native());
  }
  if (found.empty()) return {name};
  std::sort(found.begin(), found.end(), lessByName);
  return found;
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
#ifdef _WIN32
      for (auto& file : expandWildcards(source.path)) gathered.files.push_back(std::move(file));
#else
      gathered.files.push_back(source.path);
#endif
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
