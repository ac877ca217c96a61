// A whole run on a list of paths cut from the input: files, missing paths, folders,
// repeats and the output itself, against the model of what the run must write.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "conversion/conversion_run.h"
#include "conversion/run_error.h"
#include "fuzz/fuzz_files.h"

using namespace vostrel;

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  fuzz::Bytes bytes(std::size_t count) {
    count = std::min(count, size_ - at_);
    fuzz::Bytes b(data_ + at_, data_ + at_ + count);
    at_ += count;
    return b;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Expected {
  std::vector<fuzz::Bytes> records;
  std::vector<UnreadFile> unread;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const auto& dir = fuzz::scratch();
  const std::uint8_t limitByte = in.byte();
  // Mostly the real limit; sometimes room for only a few blocks.
  const std::int64_t limit = limitByte < 200 ? kOutputLimit : (1 + limitByte % 8) * 2048 + 1;
  const fuzz::Bytes old = in.bytes(in.byte());
  fuzz::put(dir / "800.fil", old);

  PathList paths;
  Expected expected;
  std::vector<std::vector<fuzz::Bytes>> recordsOfPath;
  while (!in.empty() && paths.size() < 12) {
    const std::uint8_t control = in.byte();
    const auto name = dir / ("s" + std::to_string(paths.size()) + ".fil");
    std::vector<fuzz::Bytes> taken;
    std::error_code reason;
    switch (control % 5) {
      case 0: {
        std::size_t length = in.byte();
        length |= std::size_t{in.byte()} << 8;
        fuzz::Bytes content = in.bytes(length);
        fuzz::put(name, content);
        taken = test::recordsOf(content);
        paths.push_back(name);
        break;
      }
      case 1:
        paths.push_back(name);
        reason = std::make_error_code(std::errc::no_such_file_or_directory);
        break;
      case 2:
        std::filesystem::create_directory(name);
        paths.push_back(name);
        reason = std::make_error_code(std::errc::is_a_directory);
        break;
      case 3:
        if (recordsOfPath.empty()) continue;
        {
          std::size_t earlier = (control / 5) % recordsOfPath.size();
          paths.push_back(paths[earlier]);
          taken = recordsOfPath[earlier];
          for (const auto& u : expected.unread) {
            if (u.path == paths[earlier]) reason = u.reason;
          }
        }
        break;
      case 4:
        paths.push_back(dir / "sub/../800.fil");
        std::filesystem::create_directories(dir / "sub");
        reason = RunError::sourceIsOutput;
        break;
    }
    if (reason) expected.unread.push_back({paths.back(), reason});
    expected.records.insert(expected.records.end(), taken.begin(), taken.end());
    recordsOfPath.push_back(taken);
  }

  std::size_t started = 0;
  RunResult result = ConversionRun({.output = dir / "800.fil", .outputLimit = limit})
                         .run(paths, [&](const std::filesystem::path& p) {
                           if (started >= paths.size() || p != paths[started])
                             fuzz::fail("callback order");
                           ++started;
                         });
  const fuzz::Bytes model = test::expectedOutput(expected.records);
  if (static_cast<std::int64_t>(model.size()) >= limit) {
    if (result.status != RunStatus::outputTooLarge) fuzz::fail("size limit not kept");
    if (fuzz::get(dir / "800.fil") != old) fuzz::fail("earlier output damaged");
  } else {
    if (result.status != RunStatus::completed || started != paths.size()) fuzz::fail("run failed");
    if (static_cast<std::size_t>(*result.count()) * 2048 != model.size()) fuzz::fail("block count");
    if (fuzz::get(dir / "800.fil") != model) fuzz::fail("output differs from the model");
    if (result.unread.size() != expected.unread.size()) fuzz::fail("unread files");
    for (std::size_t i = 0; i < result.unread.size(); ++i) {
      if (result.unread[i].path != expected.unread[i].path ||
          result.unread[i].reason != expected.unread[i].reason) {
        fuzz::fail("unread file or reason");
      }
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".tmp") fuzz::fail("temporary file left");
  }
  return 0;
}
