/*
 * Gives the RunError reasons a std::error_category, so that they travel in a std::error_code
 * beside the system's own errors. make_error_code pairs a reason's number with the one object that
 * runErrorCategory() returns, and message() turns that number back into a text. The object holds
 * no state, and callers reach it only through the standard base class.
 */
#include "platform/run_error.h"

#include <string>

namespace vostrel {
namespace {

class RunErrorCategory final : public std::error_category {
 public:
  // Streaming an error_code writes this name before the number: outputLocked comes out as
  // vostrel:4.
  const char* name() const noexcept override { return "vostrel"; }
  // Front ends show their own texts; these are for logs and debugging.
  std::string message(int value) const override {
    // An error_code can carry any int, so the cast may give a value that no enumerator has.
    // Without a default label, a compiler that warns of unhandled enumerators can point to a
    // reason added without its text.
    switch (static_cast<RunError>(value)) {
      case RunError::sourceIsOutput:
        return "source is the output file";
      case RunError::outputTooLarge:
        return "output would reach its size limit";
      case RunError::outputNotRegular:
        return "output exists and is not a regular file";
      case RunError::outputLocked:
        return "another run is writing the output";
      case RunError::sourceNotRereadable:
        return "source is not a regular file and cannot be read again";
      case RunError::sourceChanged:
        return "source changed while it was read";
      case RunError::outputLinkOfOtherUser:
        return "output is a symbolic link of another user";
      case RunError::lockNotRegular:
        return "lock file is not a regular file";
      case RunError::lockNotReadable:
        return "lock file of another user cannot be read";
      case RunError::outputLinksToSource:
        return "output is a link to a source file";
      case RunError::outputChanged:
        return "output changed while the run wrote";
      case RunError::sourceIsDevice:
        return "source is a device, not a file";
      case RunError::sourceTooLarge:
        return "one source alone would reach the output's size limit";
      case RunError::outputOfOtherOwner:
        return "only the output's owner may replace it in this sticky folder";
      case RunError::outputGroupNotKept:
        return "the output's group cannot be kept";
      case RunError::lockHeldByOther:
        return "lock file is locked by another program";
      case RunError::outputNamedOtherwise:
        return "output is a source under another name";
      case RunError::sourceIsLock:
        return "source is the run's own lock file";
      case RunError::readBackDiffers:
        return "output read back from the disk differs from what was written";
      case RunError::heldByAnotherProgram:
        return "another program holds the file open";
      case RunError::invalidName:
        return "the system refuses the file's name";
      case RunError::outputReadOnly:
        return "output is read-only";
      case RunError::outputNotWritable:
        return "output may not be written by this user";
      case RunError::folderNotWritable:
        return "output's folder may not be written by this user";
      case RunError::outputRemoved:
        return "output was removed while the run wrote";
      case RunError::noMatch:
        return "no file matches the pattern";
      case RunError::noSuchFolder:
        return "no such folder";
    }
    // Reached by numbers outside the list, such as 0 or 28, one past noSuchFolder.
    return "unknown error";
  }
};

}  // namespace

const std::error_category& runErrorCategory() {
  // Categories compare by address: with a second object, codes of the same number would be
  // unequal. A local static is made at the first call, even one from another file's static
  // initialiser.
  static const RunErrorCategory category;
  return category;
}

}  // namespace vostrel
