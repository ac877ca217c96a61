// Taking a command's arguments one by one: flags, options that take a value, names.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "cli/cli.h"

namespace vostrel::cli {

// An option that takes a value, and the usage error when the value is missing.
struct ValueOption {
  std::string_view name;     // "-C" or "--files-from"
  std::string_view missing;  // "После -C нужна папка"
};

// The arguments walked once, in order. An option's value is the next argument
// ("--files-from LIST", "-C DIR"), or glued on: after "=" for a long name
// ("--files-from=LIST"), right after a short one ("-CDIR").
class ArgumentWalk {
 public:
  explicit ArgumentWalk(std::span<const Argument> args) : args_(args) {}

  // An argument is left and no usage error was reported.
  bool more() const { return !failed_ && at_ < args_.size(); }
  const Argument& current() const { return args_[at_]; }
  void next() { ++at_; }
  // A usage error was reported: the command must not run.
  bool failed() const { return failed_; }

  // Whether the current argument is this flag.
  bool is(std::string_view flag) const;
  // Whether the current argument is this option; its value goes to value, and the walk
  // moves past it. A missing value is reported as a usage error and ends the walk.
  bool takes(const ValueOption& option, Argument& value);

 private:
  std::span<const Argument> args_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace vostrel::cli
