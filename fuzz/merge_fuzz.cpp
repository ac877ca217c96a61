// A whole run on a list of paths cut from the input: files, missing paths, folders,
// repeats and the output itself, against the model of what the run must write.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "conversion/conversion_run.h"
#include "fuzz/fuzz_files.h"
#include "platform/run_error.h"

using namespace vostrel;

namespace {

using fuzz::Input;

// One path of the list, and what the run must make of it.
struct Source {
  std::filesystem::path path;
  std::vector<fuzz::Bytes> taken;  // the records it gives
  std::error_code reason;          // why it is named as not read, if it is
};

struct Case {
  std::int64_t limit = kOutputLimit;
  fuzz::Bytes old;  // the earlier 800.fil
  std::vector<Source> sources;
};

Source fileSource(Input& in, const std::filesystem::path& name) {
  std::size_t length = in.byte();
  length |= std::size_t{in.byte()} << 8;
  const fuzz::Bytes content = in.bytes(length);
  test::writeFile(name, content);
  return {name, test::recordsOf(content), {}};
}

// The next path, of the kind its control byte picks: a file, a missing path, a folder,
// an earlier path again, or the output itself. None when there is no earlier path.
std::optional<Source> nextSource(const Case& c, Input& in, const std::filesystem::path& dir) {
  const std::uint8_t control = in.byte();
  const auto name = dir / ("s" + std::to_string(c.sources.size()) + ".fil");
  switch (control % 5) {
    case 0:
      return fileSource(in, name);
    case 1:
      return Source{name, {}, std::make_error_code(std::errc::no_such_file_or_directory)};
    case 2:
      std::filesystem::create_directory(name);
      return Source{name, {}, std::make_error_code(std::errc::is_a_directory)};
    case 3:
      if (c.sources.empty()) return std::nullopt;
      return c.sources[(control / 5) % c.sources.size()];
    default:
      std::filesystem::create_directories(dir / "sub");
      return Source{dir / "sub/../800.fil", {}, RunError::sourceIsOutput};
  }
}

// Cuts a case from the input and makes its files in dir.
Case buildCase(Input& in, const std::filesystem::path& dir) {
  Case c;
  const std::uint8_t limitByte = in.byte();
  // Mostly the real limit; sometimes room for only a few blocks.
  if (limitByte >= 200) c.limit = (1 + limitByte % 8) * 2048 + 1;
  c.old = in.bytes(in.byte());
  test::writeFile(dir / "800.fil", c.old);
  while (!in.empty() && c.sources.size() < 12) {
    if (auto source = nextSource(c, in, dir)) c.sources.push_back(std::move(*source));
  }
  return c;
}

// Runs the case, checking that the paths are reported one by one in list order.
RunResult runCase(const Case& c, const std::filesystem::path& dir) {
  PathList paths;
  for (const auto& source : c.sources) paths.push_back(source.path);
  std::size_t started = 0;
  RunResult result = ConversionRun({.output = dir / "800.fil", .outputLimit = c.limit})
                         .run(paths, [&](const std::filesystem::path& p) {
                           if (started >= paths.size() || p != paths[started])
                             fuzz::fail("callback order");
                           ++started;
                         });
  if (result.status == RunStatus::completed && started != paths.size()) {
    fuzz::fail("paths not reported");
  }
  return result;
}

// Every path not taken is named at its place in the list: the output itself as
// skipped, the others as unread.
void checkNotTaken(const Case& c, const RunResult& result) {
  const NotTakenList& notTaken = result.notTaken;
  std::size_t next = 0;
  for (std::size_t i = 0; i < c.sources.size(); ++i) {
    const Source& source = c.sources[i];
    if (!source.reason) continue;
    if (next == notTaken.size() || notTaken[next].index != i ||
        notTaken[next].path != source.path || notTaken[next].reason != source.reason) {
      fuzz::fail("unread file or reason");
    }
    ++next;
  }
  if (next != notTaken.size()) fuzz::fail("unread files");
  for (const auto& file : notTaken) {
    if ((file.kind == NotTakenKind::skipped) != (file.reason == RunError::sourceIsOutput))
      fuzz::fail("skipped file not the output");
    if ((file.kind == NotTakenKind::readInPart) != (file.records > 0))
      fuzz::fail("read in part without its records");
  }
}

// The run wrote what the model says, or kept the earlier output when that reaches the
// limit, and left no temporary file.
void checkRun(const Case& c, const RunResult& result, const std::filesystem::path& dir) {
  std::vector<fuzz::Bytes> records;
  for (const auto& source : c.sources) {
    records = test::concat(std::move(records), source.taken);
  }
  const fuzz::Bytes model = test::expectedOutput(records);
  // Not one path read (each missing, a folder, or the output itself): nothing replaced.
  const bool nothingRead =
      !c.sources.empty() &&
      std::ranges::all_of(c.sources, [](const Source& s) { return bool(s.reason); });
  if (nothingRead) {
    if (result.status != RunStatus::nothingRead) fuzz::fail("nothing read, yet a result");
    if (test::readFile(dir / "800.fil") != c.old) fuzz::fail("earlier output replaced");
    checkNotTaken(c, result);
  } else if (static_cast<std::int64_t>(model.size()) >= c.limit) {
    if (result.status != RunStatus::outputTooLarge) fuzz::fail("size limit not kept");
    if (test::readFile(dir / "800.fil") != c.old) fuzz::fail("earlier output damaged");
  } else {
    if (result.status != RunStatus::completed) fuzz::fail("run failed");
    if (static_cast<std::size_t>(*result.blockCount) * 2048 != model.size())
      fuzz::fail("block count");
    if (test::readFile(dir / "800.fil") != model) fuzz::fail("output differs from the model");
    checkNotTaken(c, result);
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".tmp") fuzz::fail("temporary file left");
    if (entry.path().extension() == ".lock") fuzz::fail("lock file left");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const auto& dir = fuzz::scratch();
  const Case c = buildCase(in, dir);
  checkRun(c, runCase(c, dir), dir);
  return 0;
}
