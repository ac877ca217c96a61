// Files that must not outlive an interrupted run: a signal handler removes them before
// the process dies of the signal. Both front ends install the handlers.
#pragma once

#include <filesystem>

namespace vostrel {

// Registers a path for removal on interruption while it lives.
class PendingFile {
 public:
  PendingFile() = default;
  explicit PendingFile(const std::filesystem::path& path);
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { release(); }

  // The file is no concern of an interruption any more.
  void release() noexcept;

 private:
  int slot_ = -1;
};

// Removes every registered file. Safe to call from a signal handler or a console
// control handler: it only reads what was registered and unlinks.
void removePendingFiles() noexcept;

// A broken pipe or a file size limit comes back as a failed write, which takes the
// normal failure path. An interruption (SIGINT, SIGTERM, SIGHUP, SIGQUIT; Ctrl+C, Ctrl+Break and
// closing the console on Windows) removes the pending files, then ends the process as
// the signal would have. A signal that the caller ignored (nohup) stays ignored.
void installSignalHandlers();

}  // namespace vostrel
