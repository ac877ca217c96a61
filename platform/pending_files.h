// Files that must not outlive an interrupted run: a signal handler removes them before
// the process dies of the signal.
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

}  // namespace vostrel
