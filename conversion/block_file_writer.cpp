#include "conversion/block_file_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

#include "conversion/run_error.h"

namespace vostrel {
namespace {

// ".vostrel-800", from the output's name.
std::filesystem::path ownPrefix(const std::filesystem::path& output) {
  std::filesystem::path prefix = ".vostrel-";
  prefix += output.stem();
  return prefix;
}

bool isHexDigit(std::filesystem::path::value_type c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::filesystem::path temporaryNameFor(const std::filesystem::path& output, std::uint32_t tag) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-%08x.tmp", static_cast<unsigned>(tag));
  auto name = ownPrefix(output);
  name += suffix;
  return output.parent_path() / name;
}

bool isTemporaryNameFor(const std::filesystem::path& output, const std::filesystem::path& name) {
  const auto prefix = ownPrefix(output).native() + std::filesystem::path("-").native();
  const auto suffix = std::filesystem::path(".tmp").native();
  const auto& text = name.native();
  if (text.size() != prefix.size() + 8 + suffix.size()) return false;
  if (!text.starts_with(prefix) || !text.ends_with(suffix)) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                     text.end() - static_cast<std::ptrdiff_t>(suffix.size()), isHexDigit);
}

std::filesystem::path lockNameFor(const std::filesystem::path& output) {
  auto name = ownPrefix(output);
  name += ".lock";
  return output.parent_path() / name;
}

std::filesystem::path followLinks(std::filesystem::path path, std::error_code& ec) {
  // As many links as the system itself follows before it gives up with ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    auto status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) ec.clear();
    if (ec || status.type() != std::filesystem::file_type::symlink) return path;
    auto link = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return path;
}

BlockFileWriter::BlockFileWriter(std::size_t bufferSize)
    : buffer_(std::max(bufferSize, kBlockSize)) {}

BlockFileWriter::~BlockFileWriter() { discard(); }

bool BlockFileWriter::create(const std::filesystem::path& output, IoFaults* faults) {
  discard();
  faults_ = faults;
  error_.clear();
  replaceFailed_ = false;
  written_ = 0;
  replaced_.reset();
  target_ = followLinks(output, error_);
  if (error_ || !lock() || !judgeOutput() || !makeTemporary()) {
    discard();
    return false;
  }
  fill_ = 0;
  return true;
}

bool BlockFileWriter::lock() {
  lockPath_ = lockNameFor(target_);
  lock_ = File::lockExclusive(lockPath_, error_);
  if (error_ == std::errc::operation_would_block) error_ = RunError::outputLocked;
  if (!lock_.isOpen()) return false;
  pendingLock_ = PendingFile(lockPath_);
  return true;
}

void BlockFileWriter::unlock() {
  if (!lock_.isOpen()) return;
  // Let go of the name before the lock, so that a run that finds the name also finds
  // it locked, or takes a lock that counts.
  pendingLock_.release();
#ifndef _WIN32  // there the system deletes it with the last handle
  std::error_code ignored;
  std::filesystem::remove(lockPath_, ignored);
#endif
  lock_ = File();
}

// A read-only 800.fil is the user's "keep this", for root too, though renaming over it
// would succeed.
bool BlockFileWriter::judgeOutput() {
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
    error_ = std::make_error_code(std::errc::permission_denied);
  } else {
    mayWrite(target_, error_);
  }
  return !error_;
}

// Under the lock no other run writes here: what matches our pattern was left by a run
// that was killed outright.
bool BlockFileWriter::makeTemporary() {
  auto folder = target_.parent_path();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (isTemporaryNameFor(target_, it->path().filename())) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath_ = temporaryNameFor(target_, random());
    file_ = File::createNew(tempPath_, error_, faults_);
    if (file_.isOpen()) {
      pendingTemp_ = PendingFile(tempPath_);
      tempId_ = file_.id();
      return true;
    }
    if (error_ != std::errc::file_exists) break;
  }
  tempPath_.clear();
  return false;
}

bool BlockFileWriter::writeFiller(std::size_t count) {
  static constexpr auto kChunk = [] {
    std::array<std::uint8_t, 256> chunk{};
    chunk.fill(kFiller);
    return chunk;
  }();
  while (count > 0) {
    std::size_t part = std::min(count, kChunk.size());
    if (!append(kChunk.data(), part)) return false;
    count -= part;
  }
  return true;
}

bool BlockFileWriter::flush() {
  if (!file_.isOpen()) return false;
  if (!file_.writeAll(buffer_.span().first(fill_), error_)) {
    discard();
    return false;
  }
  fill_ = 0;
  return true;
}

bool BlockFileWriter::close() {
  auto mode = replaced_ ? replaced_->mode : defaultFileMode();
  bool ok = file_.isOpen() && flush() && file_.setModeAndOwner(mode, replaced_, error_) &&
            file_.sync(error_) && file_.close(error_) && replace();
  discard();
  return ok;
}

// A failed sync of the folder comes after the rename: the new output is in place, but
// it may not survive a power failure, and the caller hears so.
bool BlockFileWriter::replace() {
  if (faults_) error_ = faults_->inject(IoOp::replace);
  if (!error_) std::filesystem::rename(tempPath_, target_, error_);
  if (error_) {
    replaceFailed_ = true;
    return false;
  }
  pendingTemp_.release();
  tempPath_.clear();  // it is the output now, not ours to remove
  if (faults_) error_ = faults_->inject(IoOp::syncFolder);
  if (!error_) syncFolder(target_.parent_path(), error_);
  return !error_;
}

void BlockFileWriter::discard() {
  file_ = File();
  // The buffer counts as full, so that every later append reaches flush() and fails.
  fill_ = buffer_.size();
  if (!tempPath_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(tempPath_, ignored);
    tempPath_.clear();
  }
  pendingTemp_.release();
  tempId_.reset();
  unlock();
}

}  // namespace vostrel
