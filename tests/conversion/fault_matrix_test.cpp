// Every file operation of a small run, made to fail in turn: the run never reports a
// failure as success, never damages the earlier 800.fil, and leaves no temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "conversion/conversion_run.h"
#include "diagnostics/block_file_checker.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

struct Op {
  IoOp op;
  int file;  // the source file being taken up, -1 before the first
};

// Lets every operation through, noting which file it belongs to.
class Recorder final : public IoFaults {
 public:
  std::error_code inject(IoOp op) override {
    ops.push_back({op, file});
    return {};
  }
  std::vector<Op> ops;
  int file = -1;
};

// Fails operation number `at` of the run, counting all kinds together.
class FailAt final : public IoFaults {
 public:
  FailAt(std::size_t at, std::error_code error) : at_(at), error_(error) {}
  std::error_code inject(IoOp) override { return seen_++ == at_ ? error_ : std::error_code{}; }

 private:
  std::size_t at_;
  std::error_code error_;
  std::size_t seen_ = 0;
};

std::error_code errorFor(IoOp op) {
  switch (op) {
    case IoOp::open:
      return std::make_error_code(std::errc::permission_denied);
    case IoOp::write:
      return std::make_error_code(std::errc::no_space_on_device);
    default:
      return std::make_error_code(std::errc::io_error);
  }
}

const char* name(IoOp op) {
  static const std::map<IoOp, const char*> kNames = {{IoOp::open, "open"},
                                                     {IoOp::read, "read"},
                                                     {IoOp::write, "write"},
                                                     {IoOp::close, "close"},
                                                     {IoOp::replace, "replace"},
                                                     {IoOp::sync, "sync"},
                                                     {IoOp::syncFolder, "syncFolder"},
                                                     {IoOp::lock, "lock"}};
  return kNames.at(op);
}

class fault_matrix : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second file is larger than the reader's buffer, so that it fails part way too;
    // the output is larger than the writer's, so that it is written more than once.
    sizes_ = {9000, 20000, 3};
    for (std::size_t k = 0; k < sizes_.size(); ++k) {
      sources_.push_back(records(sizes_[k], static_cast<int>(k) * 50000));
      paths_.push_back(dir_ / ("f" + std::to_string(k) + ".fil"));
      test::writeFile(paths_[k], amaFile(sources_[k], Bytes(7, 0x33)));
    }
    test::writeFile(dir_ / "800.fil", oldOutput_);
  }

  RunResult run(IoFaults& faults) {
    return ConversionRun({.output = dir_ / "800.fil", .faults = &faults}).run(paths_);
  }

  // The model's output when file k gives only its first `kept` records.
  Bytes expectedWith(int k, int kept) {
    std::vector<Bytes> all;
    for (std::size_t f = 0; f < sources_.size(); ++f) {
      int take = static_cast<int>(f) == k ? kept : sizes_[f];
      all.insert(all.end(), sources_[f].begin(), sources_[f].begin() + take);
    }
    return expectedOutput(all);
  }

  // An earlier 800.fil, with a line end that no translation of text may touch.
  const Bytes oldOutput_ = {'o', 'l', 'd', 0x0D, 0x0A};
  test::TempDir dir_;
  std::vector<int> sizes_;
  std::vector<std::vector<Bytes>> sources_;
  PathList paths_;
};

TEST_F(fault_matrix, every_operation_failing_in_turn) {
  Recorder recorder;
  ConversionRun({.output = dir_ / "800.fil", .faults = &recorder})
      .run(paths_, [&](const std::filesystem::path&) { ++recorder.file; });
  const std::vector<Op> ops = recorder.ops;
  std::map<IoOp, int> perKind;
  for (const Op& op : ops) ++perKind[op.op];
  EXPECT_EQ(perKind[IoOp::open], 4);
  EXPECT_GE(perKind[IoOp::read], 7);
  EXPECT_GE(perKind[IoOp::write], 2);
  EXPECT_EQ(perKind[IoOp::close], 1);
  EXPECT_EQ(perKind[IoOp::replace], 1);
  EXPECT_EQ(perKind[IoOp::sync], 1);
  EXPECT_EQ(perKind[IoOp::syncFolder], 1);
  EXPECT_EQ(perKind[IoOp::lock], 1);

  for (std::size_t at = 0; at < ops.size(); ++at) {
    const Op op = ops[at];
    const bool lastReadOfFile =
        op.op == IoOp::read &&
        std::none_of(
            ops.begin() + static_cast<std::ptrdiff_t>(at) + 1, ops.end(),
            [&](const Op& later) { return later.op == IoOp::read && later.file == op.file; });
    SCOPED_TRACE(std::string("operation ") + std::to_string(at) + ": " + name(op.op) + " of file " +
                 std::to_string(op.file));
    test::writeFile(dir_ / "800.fil", oldOutput_);
    FailAt faults(at, errorFor(op.op));
    RunResult result = run(faults);

    if (op.op == IoOp::syncFolder) {
      // The new file is in place, but it may not survive a power failure: no success.
      EXPECT_EQ(result.status, RunStatus::outputNotDurable);
      EXPECT_EQ(result.reason, errorFor(op.op));
      EXPECT_FALSE(result.blockCount);
      EXPECT_TRUE(test::sameBytes(readFile(dir_ / "800.fil"), expectedWith(0, sizes_[0])));
    } else if (op.file < 0 || (op.op != IoOp::open && op.op != IoOp::read)) {
      bool creating = op.op == IoOp::open || op.op == IoOp::lock;
      EXPECT_EQ(result.status, creating                 ? RunStatus::outputNotCreated
                               : op.op == IoOp::replace ? RunStatus::outputNotReplaced
                                                        : RunStatus::outputFailed);
      EXPECT_EQ(result.reason, errorFor(op.op));
      EXPECT_FALSE(result.blockCount);
      EXPECT_EQ(readFile(dir_ / "800.fil"), oldOutput_);
    } else {
      ASSERT_EQ(result.status, RunStatus::completed);
      ASSERT_EQ(result.notTaken.size(), 1u);
      EXPECT_EQ(result.notTaken[0].path, paths_[op.file]);
      EXPECT_EQ(result.notTaken[0].reason, errorFor(op.op));
      // The records read before the failure stay, in order, and nothing else of the file.
      CheckResult check = checkBlockFile(dir_ / "800.fil");
      ASSERT_TRUE(check.wellFormed());
      int others = 0;
      for (std::size_t f = 0; f < sizes_.size(); ++f) {
        if (static_cast<int>(f) != op.file) others += sizes_[f];
      }
      int kept = static_cast<int>(check.records) - others;
      EXPECT_TRUE(test::sameBytes(readFile(dir_ / "800.fil"), expectedWith(op.file, kept)));
      EXPECT_EQ(kept == sizes_[op.file], lastReadOfFile) << kept << " records kept";
      if (op.op == IoOp::open) {
        EXPECT_EQ(kept, 0);
      }
    }
    std::vector<std::string> expectedNames = {"800.fil", "f0.fil", "f1.fil", "f2.fil"};
    EXPECT_EQ(dir_.names(), expectedNames) << "a temporary file was left";
  }
}

}  // namespace
}  // namespace vostrel
