#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/file.h"

namespace vostrel::test {

// Fails the n-th operation of one kind (counting from 1) with the given error.
class FailNth final : public IoFaults {
 public:
  FailNth(IoOp op, int n, std::error_code error) : op_(op), n_(n), error_(error) {}
  std::error_code inject(IoOp op) override {
    if (op != op_) return {};
    return ++seen_ == n_ ? error_ : std::error_code{};
  }
  int seen() const { return seen_; }

 private:
  IoOp op_;
  int n_;
  std::error_code error_;
  int seen_ = 0;
};

// Lets write number n (counting from 1) take only `keep` bytes, as a nearly full disk or
// a file-size limit does; leaves every failure to `then`, when given.
class ShortWrite final : public IoFaults {
 public:
  ShortWrite(int n, std::size_t keep, IoFaults* then = nullptr) : n_(n), keep_(keep), then_(then) {}
  std::error_code inject(IoOp op) override { return then_ ? then_->inject(op) : std::error_code{}; }
  std::size_t writable(std::size_t size) override {
    return ++seen_ == n_ ? std::min(keep_, size) : size;
  }

 private:
  int n_;
  std::size_t keep_;
  IoFaults* then_;
  int seen_ = 0;
};

// Changes the byte at `offset` of the output as it is read back, as a disk that gives
// back other bytes than it was given would.
class ChangeReadBack final : public IoFaults {
 public:
  explicit ChangeReadBack(std::uint64_t offset) : offset_(offset) {}
  std::error_code inject(IoOp) override { return {}; }
  void readBack(std::span<std::uint8_t> bytes) override {
    if (offset_ >= seen_ && offset_ < seen_ + bytes.size()) bytes[offset_ - seen_] ^= 0x01;
    seen_ += bytes.size();
  }
  // The bytes read back.
  std::uint64_t seen() const { return seen_; }

 private:
  std::uint64_t offset_;
  std::uint64_t seen_ = 0;
};

}  // namespace vostrel::test
