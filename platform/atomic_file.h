// A file written whole or not at all, as QSaveFile: the bytes go into a private
// temporary file beside the target, which commit() moves onto it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

#include "platform/file.h"
#include "platform/output_lock.h"
#include "platform/pending_files.h"
#include "platform/run_error.h"

namespace vostrel {

// Until commit() an earlier target stays as it was, and an atomic file destroyed before
// it removes its temporary file.
//
// The states it goes through, as git's tempfile.c tells its own:
//   closed     no lock, no temporary: as constructed, after cancel(), and after commit()
//              whichever way it went.
//   open       open() has followed the links at the target's name, taken the lock,
//              judged the target, made the temporary (registered for removal on an
//              interruption), given it the target's group and opened the folder for its
//              sync. Any failure on the way goes back to closed with error() set.
//   written    write() appends to the temporary; a failed write cancels, back to closed.
//   committed  commit() gives the temporary the target's attributes and mode, syncs and
//              closes it, judges the target again under the lock and moves the temporary
//              onto it. From the move on the file is the target, no longer ours to remove;
//              the folder's sync follows, and its failure leaves it in place, not durable
//              (inPlace()). The lock is let go last, once the move is over, so that
//              another writer never starts beside a temporary that is becoming the target.
//
// A symbolic link at the target's name is followed: the file it leads to is judged and
// replaced, and the link stays. The target's lock is held from open() to the end, so
// that a second writer fails at once. The new file gets the permissions, the group and,
// where the process may, the owner of the one it replaces, and is never open to anyone
// the old one was not open to: a group that cannot be kept fails open(), and the set-ID
// bits, and another user's write bit for all, are not carried to a new owner. A
// hard-linked target is replaced, not written through: its other names keep the old
// contents. A target with no write permission bit is kept, for root too, and so is one
// that a sticky folder lets only its owner replace.
class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { cancel(); }

  // False when an existing target may not be replaced, another writer holds it, or the
  // temporary file cannot be made; error() says why and nothing is written.
  bool open(const std::filesystem::path& target, IoFaults* faults = nullptr);
  // False once a write has failed; the file is then cancelled.
  bool write(std::span<const std::uint8_t> bytes);
  // Gives the temporary its metadata, syncs it, moves it onto the target and syncs the
  // folder. False with error() when any of it fails; replaceFailed() and inPlace() then
  // tell how far it came.
  bool commit();
  // Closes and removes the temporary file; the target stays as it was.
  void cancel() noexcept;

  bool isOpen() const { return file_.isOpen(); }
  std::error_code error() const { return error_; }
  // The move onto the target was refused.
  bool replaceFailed() const { return replaceFailed_; }
  // The new file is the target now, though a sync after the move may have failed.
  bool inPlace() const { return inPlace_; }
  // Whether id is the file being written or the target it is to replace.
  bool isTarget(const FileId& id) const {
    return id == tempId_ || (replaced_ && id == replaced_->id);
  }
  // Whose file stood in the way, for the errors that name it.
  const std::optional<Obstacle>& obstacle() const { return obstacle_; }
  // Whether id is the lock file that this writer holds.
  bool isLock(const FileId& id) const { return lock_.id() && id == *lock_.id(); }
  // Whether path names it: on Windows no one else may open it while it is held.
  bool namesLock(const std::filesystem::path& path) const;
  // Whether the target may have names other than the one given: it was reached through
  // a link, or it is hard-linked. Each name is then worth a look (namesTargetOtherwise).
  bool mayHaveOtherNames() const { return replaced_ && (link_ || replaced_->links > 1); }
  // Whether path leads to the target by another name than the one given: the link's
  // destination, another hard link, a link to it. Such a path means to read a file that
  // the new one would replace, and its records would be in neither.
  bool namesTargetOtherwise(const std::filesystem::path& path) const;
  // The target was reached through a link at the name given.
  bool reachedThroughLink() const { return link_.has_value(); }

 private:
  void noteLink(const std::filesystem::path& target);
  bool isGivenName(const std::filesystem::path& path) const;
  bool lock();
  bool judgeTarget();
  bool mayReplaceInFolder();
  bool keepGroup();
  bool targetAsJudged();
  bool makeTemporary();
  bool createTemporary(const std::filesystem::path& path);
  bool openSyncHandle();
  bool copyTargetsAttributes();
  bool replace();

  File file_;
  std::uint64_t written_ = 0;
  std::uint64_t writtenBack_ = 0;  // the bytes that write-back was started for
  std::error_code error_;
  bool replaceFailed_ = false;
  bool inPlace_ = false;
  bool folderHandle_ = false;
  std::filesystem::path given_;   // the target as named
  std::filesystem::path target_;  // its links followed
  std::filesystem::path tempPath_;
  std::optional<FileId> tempId_;
  std::optional<FileInfo> replaced_;
  std::optional<FileId> link_;  // the link at the target's name, when there is one
  std::optional<Obstacle> obstacle_;
  // What commit() syncs after the move, opened before anything is written: the folder,
  // or where it cannot be read (a drop-box folder), the temporary itself, whose file
  // system is then synced whole.
  File syncHandle_;
  OutputLock lock_;
  PendingFile pendingTemp_;
  IoFaults* faults_ = nullptr;
};

// The temporary file's names, hidden on POSIX and never matching "*.fil": one fixed name
// for each target, and fresh ones for when another user's file holds that name.
std::filesystem::path temporaryNameFor(const std::filesystem::path& target);
std::filesystem::path temporaryNameFor(const std::filesystem::path& target, std::uint32_t tag);
// The lock file beside the target, present only while a writer holds it.
std::filesystem::path lockNameFor(const std::filesystem::path& target);

}  // namespace vostrel
