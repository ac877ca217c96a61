#include "cli/options.h"

#include <algorithm>

#include "cli/commands.h"

namespace vostrel::cli {
namespace {

// The text after the option's name in one argument: "=LIST" for a long name, "DIR" for
// a short one; nothing when the argument is not the option glued to a value.
bool gluedValue(const Argument& arg, std::string_view name, Argument& value) {
  const auto& text = arg.native();
  std::size_t glue = name.starts_with("--") ? 1 : 0;
  if (text.size() <= name.size() + glue || !std::equal(name.begin(), name.end(), text.begin())) {
    return false;
  }
  if (glue == 1 && text[name.size()] != '=') return false;
  value = Argument(text.substr(name.size() + glue));
  return true;
}

}  // namespace

bool ArgumentWalk::is(std::string_view flag) const { return isArgument(current(), flag); }

bool ArgumentWalk::takes(const ValueOption& option, Argument& value) {
  if (gluedValue(current(), option.name, value)) return true;
  if (!is(option.name)) return false;
  if (at_ + 1 == args_.size()) {
    usageError(option.missing);
    failed_ = true;
    return true;
  }
  value = args_[++at_];
  return true;
}

}  // namespace vostrel::cli
