#pragma once

#include "conversion/file.h"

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

}  // namespace vostrel::test
