#pragma once

#include <cstdint>
#include <system_error>

namespace vostrel {

// Reasons of our own, beside the system's, for a file not read or an output not written:
// the one list, from the file layer up to the texts, each a row of their table. The file
// layer names what a system says in its own numbers (Windows' sharing violation, say)
// as one of these where it meets it.
enum class RunError {
  sourceIsOutput = 1,  // the path names the 800.fil that the run replaces
  outputTooLarge,      // the records would take the output to the size limit
  outputNotRegular,    // an existing 800.fil is a device, pipe or the like
  outputLocked,        // another run is writing the same 800.fil
  // A pipe or device: its records cannot be read a second time to compare them.
  sourceNotRereadable,
  // The file no longer holds what was read from it a moment before.
  sourceChanged,
  // A symbolic link on the way to 800.fil belongs to another user; it is not followed.
  outputLinkOfOtherUser,
  // What stands at the lock's name is a link, a pipe or a hard link: never used.
  lockNotRegular,
  // Another user's lock file that may be neither read nor removed.
  lockNotReadable,
  // 800.fil is a link to a file of the list named otherwise: replacing it would lose it.
  outputLinksToSource,
  // 800.fil was put in place, removed or made read-only while the run wrote: kept.
  outputChanged,
  // On Windows a serial port, a console or the like: never read, a read might never end.
  sourceIsDevice,
  // The records of one source alone would take the output to the size limit.
  sourceTooLarge,
  // In a sticky folder another user's 800.fil, which only its owner may replace.
  outputOfOtherOwner,
  // 800.fil's group, which this user may not give to the new file.
  outputGroupNotKept,
  // Another program holds a shared lock on the lock file: it is not a run of ours.
  lockHeldByOther,
  // A file of the list is 800.fil under another name (a hard link, a link to it):
  // replacing 800.fil would lose its records.
  outputNamedOtherwise,
  // The path names the lock file that the run holds: never read.
  sourceIsLock,
  // 800.fil, read back from the disk after the run, differs from what was written.
  readBackDiffers,
  // Another program holds the file open and lets no one else in (Windows' sharing and
  // lock violations).
  heldByAnotherProgram,
  // The system refuses the name itself (Windows: a name with <, > or |, say).
  invalidName,
  // 800.fil has no write permission (on Windows, the read-only attribute): "keep this".
  outputReadOnly,
  // 800.fil that this user may not write, someone else's say: not replaced.
  outputNotWritable,
  // The folder of 800.fil, where this user may create no file.
  folderNotWritable,
  // 800.fil was removed while the run wrote: there is no earlier one left to keep.
  outputRemoved,
  // A name with * or ? that matched no file, left as it was (Windows, which expands them).
  noMatch,
  // The folder that a name leads through is not there.
  noSuchFolder,
};
// The reasons run from 1 to this, for code that goes through them all: keep it the last.
inline constexpr int kRunErrorCount = static_cast<int>(RunError::noSuchFolder);

// Whose file stands in the way, for the reasons that name it: the output's owner or
// group, or what stands at the lock's name and who put it there.
struct Obstacle {
  enum class Kind { file, symbolicLink, hardLink, pipe, folder, other };
  Kind kind = Kind::file;
  std::uint32_t user = 0;
  std::uint32_t group = 0;
};

const std::error_category& runErrorCategory();

// The error as the list above names it, where the system's own number means one of its
// reasons (std::filesystem gives those numbers too); otherwise the error as it was.
std::error_code ourReason(std::error_code ec);

inline std::error_code make_error_code(RunError e) {
  return {static_cast<int>(e), runErrorCategory()};
}

}  // namespace vostrel

template <>
struct std::is_error_code_enum<vostrel::RunError> : std::true_type {};
