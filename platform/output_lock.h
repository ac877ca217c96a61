// One writer at a time for an output file, as git's lockfile: a lock file beside the
// output, held from before the output is judged until after it is replaced.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/file.h"
#include "platform/pending_files.h"
#include "platform/run_error.h"

namespace vostrel {

class OutputLock {
 public:
  OutputLock() = default;
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;
  ~OutputLock() { release(); }

  // Takes the lock at path: operation_would_block while another process holds it. The
  // system drops it when the process dies; an interruption removes its file.
  bool acquire(const std::filesystem::path& path, std::error_code& ec, IoFaults* faults = nullptr);
  // Removes the lock file, where this process may, and lets go.
  void release() noexcept;
  bool held() const { return file_.isOpen(); }
  // What stood at the lock's name and whose it was, when acquire() was refused for it.
  const std::optional<Obstacle>& obstacle() const { return obstacle_; }
  // The lock file while it is held, where the system gives it an identity.
  std::optional<FileId> id() const { return held() ? file_.id() : std::nullopt; }

 private:
  File file_;
  std::optional<Obstacle> obstacle_;
  std::filesystem::path path_;
  PendingFile pending_;
};

}  // namespace vostrel
