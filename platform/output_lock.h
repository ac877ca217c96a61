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

// Its states: free, then held from acquire() until release() or its destruction. On the
// way to held it may meet a lock file left by a killed run (taken over: the system let go
// of its lock with the process), one it may not read (removed where the folder lets it,
// else named as what stands in the way), or a file removed by the holder before us as it
// let go (taken again, since a lock on a name no longer there is worth nothing). While
// held, its file is registered for removal on an interruption. release() removes the
// name before it lets go of the lock, so that a run that finds the name finds it locked.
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
