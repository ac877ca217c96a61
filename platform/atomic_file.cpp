#include "platform/atomic_file.h"

#include <cstdio>
#include <random>
#include <string>

#include "platform/atomic_file_sys.h"
#include "platform/run_error.h"

namespace vostrel {
namespace {

// How much is written before its write-back is started. On 1 GiB, steps from 1 to 32 MiB
// all came out well ahead of none, none clearly ahead of another (docs/measurements.md); at
// 8 MiB few dirty pages wait for the sync before the move.
constexpr std::uint64_t kWriteBackStep = std::uint64_t{8} << 20;

// ".vostrel-800", from the target's name.
std::filesystem::path ownPrefix(const std::filesystem::path& target) {
  std::filesystem::path prefix = ".vostrel-";
  prefix += target.stem();
  return prefix;
}


}  // namespace


std::filesystem::path temporaryNameFor(const std::filesystem::path& target) {
  auto name = ownPrefix(target);
  name += ".tmp";
  return target.parent_path() / name;
}

std::filesystem::path temporaryNameFor(const std::filesystem::path& target, std::uint32_t tag) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-%08x.tmp", static_cast<unsigned>(tag));
  auto name = ownPrefix(target);
  name += suffix;
  return target.parent_path() / name;
}

std::filesystem::path lockNameFor(const std::filesystem::path& target) {
  auto name = ownPrefix(target);
  name += ".lock";
  return target.parent_path() / name;
}

std::filesystem::path followLinks(std::filesystem::path path, std::error_code& ec) {
  // As many links as the system itself follows before it gives up with ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    auto status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) ec.clear();
    if (ec || status.type() != std::filesystem::file_type::symlink) return path;
    if (!detail::mayFollowLink(path, ec)) return path;
    auto link = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return path;
}

bool AtomicFile::open(const std::filesystem::path& target, IoFaults* faults) {
  cancel();
  faults_ = faults;
  written_ = 0;
  writtenBack_ = 0;
  error_.clear();
  replaceFailed_ = false;
  inPlace_ = false;
  replaced_.reset();
  obstacle_.reset();
  noteLink(target);
  given_ = target;
  target_ = followLinks(target, error_);
  if (error_ || !lock() || !judgeTarget() || !makeTemporary() || !keepGroup() ||
      !openSyncHandle()) {
    cancel();
    return false;
  }
  return true;
}

void AtomicFile::noteLink(const std::filesystem::path& target) {
  link_.reset();
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) {
    if (auto named = linkInfo(target, ec)) link_ = named->id;
  }
}

bool AtomicFile::lock() {
  if (lock_.acquire(lockNameFor(target_), error_, faults_)) return true;
  if (error_ == std::errc::operation_would_block) error_ = RunError::outputLocked;
  if (error_ == std::errc::permission_denied) error_ = RunError::folderNotWritable;
  obstacle_ = lock_.obstacle();
  return false;
}

bool AtomicFile::openSyncHandle() {
  syncHandle_ = detail::openFolder(target_.parent_path());
  folderHandle_ = syncHandle_.isOpen();
  if (!folderHandle_) syncHandle_ = detail::duplicate(file_, error_);
  return !error_;
}

bool AtomicFile::namesTargetOtherwise(const std::filesystem::path& path) const {
  if (!replaced_) return false;
  std::error_code ec;
  auto info = fileInfo(path, ec);
  return info && info->id == replaced_->id && !isGivenName(path);
}

namespace {

// The same name in the same folder, however the folder is spelled.
bool sameEntry(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (!detail::sameName(a.filename(), b.filename())) return false;
  auto folderOf = [](const std::filesystem::path& p) {
    return p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  };
  std::error_code ec;
  auto folder = fileInfo(folderOf(a), ec);
  auto other = fileInfo(folderOf(b), ec);
  return folder && other && folder->id == other->id;
}

}  // namespace

// The name given, a link there included, is the output itself.
bool AtomicFile::isGivenName(const std::filesystem::path& path) const {
  return sameEntry(path, given_);
}

bool AtomicFile::namesLock(const std::filesystem::path& path) const {
  return lock_.held() && sameEntry(path, lockNameFor(target_));
}

// A read-only target is the user's "keep this", for root too, though renaming over it
// would succeed.
bool AtomicFile::judgeTarget() {
  std::error_code ec;
  replaced_ = fileInfo(target_, ec);
  if (!replaced_) {
    if (ec != std::errc::no_such_file_or_directory) error_ = ec;
    return !error_;
  }
  if (replaced_->kind == FileKind::directory) {
    error_ = std::make_error_code(std::errc::is_a_directory);
  } else if (replaced_->kind != FileKind::regular) {
    error_ = RunError::outputNotRegular;
  } else if (!replaced_->anyWriteBit()) {
    error_ = RunError::outputReadOnly;
  } else if (mayReplaceInFolder() && !mayWrite(target_, error_) &&
             error_ == std::errc::permission_denied) {
    error_ = RunError::outputNotWritable;
  }
  return !error_;
}

// The rename at the end would be refused after every source was read: the run learns it
// before, and names whose file it is.
bool AtomicFile::mayReplaceInFolder() {
  auto folder = target_.parent_path();
  auto info = fileInfo(folder.empty() ? "." : folder, error_);
  if (!info) return false;
  if (detail::mayReplaceIn(*info, *replaced_)) return true;
  error_ = RunError::outputOfOtherOwner;
  obstacle_ = Obstacle{.user = replaced_->owner, .group = replaced_->group};
  return false;
}

// The group goes to the new file before anything is written, and where this user may not
// give it, nothing is: the new group would gain what the old one had. A group that had
// nothing more than everyone has loses nothing to another.
bool AtomicFile::keepGroup() {
  if (!replaced_ || detail::giveGroup(file_, replaced_->group, error_) || error_) return !error_;
  const auto mode = replaced_->mode;
  if (((mode >> 3) & ~mode & 07) == 0) return true;
  error_ = RunError::outputGroupNotKept;
  obstacle_ = Obstacle{.user = replaced_->owner, .group = replaced_->group};
  return false;
}

// The lock keeps other writers of ours out, not other programs: what is about to be
// replaced must still be what was judged at the start, or it is kept. A link put in
// its place counts as a change too.
bool AtomicFile::targetAsJudged() {
  std::error_code ec;
  auto now = linkInfo(target_, ec);
  if (!now && ec != std::errc::no_such_file_or_directory) {
    error_ = ec;
    return false;
  }
  bool same = replaced_ ? now && now->id == replaced_->id && now->kind == replaced_->kind &&
                              (now->mode & 0222) == (replaced_->mode & 0222) &&
                              now->changed == replaced_->changed
                        : !now;
  if (!same) error_ = replaced_ && !now ? RunError::outputRemoved : RunError::outputChanged;
  return same;
}

// Under the lock no other writer of this target is here: a file at the fixed name was
// left by one killed outright, and goes, with no look at the rest of the folder. Another
// user's that may not be removed is left alone, in silence, and a fresh name serves.
bool AtomicFile::makeTemporary() {
  const auto fixed = temporaryNameFor(target_);
  std::error_code removed;
  std::filesystem::remove(fixed, removed);
  if (!removed && createTemporary(fixed)) return true;
  if (!removed && error_ != std::errc::file_exists) return false;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (createTemporary(temporaryNameFor(target_, random()))) return true;
    if (error_ != std::errc::file_exists) break;
  }
  return false;
}

bool AtomicFile::createTemporary(const std::filesystem::path& path) {
  file_ = File::createNew(path, error_, faults_);
  if (!file_.isOpen()) return false;
  tempPath_ = path;
  pendingTemp_ = PendingFile(tempPath_);
  tempId_ = file_.id();
  return true;
}

bool AtomicFile::write(std::span<const std::uint8_t> bytes) {
  if (!file_.isOpen()) return false;
  if (!file_.writeAll(bytes, error_)) {
    cancel();
    return false;
  }
  written_ += bytes.size();
  if (written_ - writtenBack_ >= kWriteBackStep) {
    detail::startWriteBack(file_, writtenBack_, written_ - writtenBack_);
    writtenBack_ = written_;
  }
  return true;
}

bool AtomicFile::commit() {
  auto mode = replaced_ ? replaced_->mode : defaultFileMode();
  // The ACL first, then the mode: its group bits are the ACL's mask, the old one's, and
  // what the mode takes away from a new owner it takes from the ACL too.
  bool ok = file_.isOpen() && (!replaced_ || copyTargetsAttributes()) &&
            file_.setModeAndOwner(mode, replaced_, error_) && file_.sync(error_) &&
            file_.close(error_) && replace();
  cancel();
  return ok;
}

// The old file's attributes go to the new one; an old file removed meanwhile is told as
// such, not as a write that failed.
bool AtomicFile::copyTargetsAttributes() {
  if (detail::copyAttributes(target_, file_, error_)) return true;
  if (error_ == std::errc::no_such_file_or_directory) {
    error_ = RunError::outputRemoved;
    replaceFailed_ = true;
  }
  return false;
}

// A failed sync of the folder comes after the move: the new file is in place, but it
// may not survive a power failure, and the caller hears so.
bool AtomicFile::replace() {
  if (!targetAsJudged()) {
    replaceFailed_ = true;
    return false;
  }
  if (faults_) error_ = faults_->inject(IoOp::replace);
  if (!error_) detail::replaceFile(tempPath_, target_, error_);
  if (error_) {
    replaceFailed_ = true;
    return false;
  }
  inPlace_ = true;
  pendingTemp_.release();
  tempPath_.clear();  // it is the target now, not ours to remove
  if (faults_) error_ = faults_->inject(IoOp::syncFolder);
  if (!error_) detail::syncAfterMove(syncHandle_, folderHandle_, error_);
  return !error_;
}

void AtomicFile::cancel() noexcept {
  file_ = File();
  syncHandle_ = File();
  if (!tempPath_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(tempPath_, ignored);
    tempPath_.clear();
  }
  pendingTemp_.release();
  tempId_.reset();
  lock_.release();
}

}  // namespace vostrel
