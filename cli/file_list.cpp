#include "cli/file_list.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/output.h"
#include "messages/texts.h"
#include "platform/file.h"
#include "unicode/utf.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace vostrel::cli {
namespace {

Argument nameFrom(std::string_view bytes) {
#ifdef _WIN32
  return Argument(utf::toUtf16(bytes));
#else
  return Argument(std::string(bytes));
#endif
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

}  // namespace

std::vector<Argument> namesInList(std::string_view bytes, bool nullSeparated) {
#ifdef _WIN32
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);  // Notepad's BOM
#endif
  std::vector<Argument> names;
  char end = nullSeparated ? '\0' : '\n';
  while (!bytes.empty()) {
    std::size_t at = std::min(bytes.find(end), bytes.size());
    std::string_view name = bytes.substr(0, at);
    if (!nullSeparated && name.ends_with('\r')) name.remove_suffix(1);
    if (!name.empty()) names.push_back(nameFrom(name));
    bytes.remove_prefix(std::min(at + 1, bytes.size()));
  }
  return names;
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

std::optional<std::vector<Argument>> gatherFiles(std::span<const FileSource> sources,
                                                 bool nullSeparated) {
  std::vector<Argument> files;
  files.reserve(sources.size());
  for (const FileSource& source : sources) {
    if (!source.isList) {
#ifdef _WIN32
      for (auto& file : expandWildcards(source.path)) files.push_back(std::move(file));
#else
      files.push_back(source.path);
#endif
      continue;
    }
    std::error_code ec;
    bool input = source.path == Argument("-");
    auto bytes = input ? readStandardInput(ec) : readList(source.path, ec);
    if (!bytes) {
      printError(std::string(text::kListNotRead) + (input ? "стандартный ввод" : shown(source.path)) +
                 ": " + text::reason(ec));
      return std::nullopt;
    }
    for (auto& file : namesInList(*bytes, nullSeparated)) files.push_back(std::move(file));
  }
  return files;
}

}  // namespace vostrel::cli
