#include "platform/file_win32.h"
#include "platform/output_lock.h"
#include "platform/run_error.h"

namespace vostrel {

bool OutputLock::acquire(const std::filesystem::path& path, std::error_code& ec, IoFaults* faults) {
  release();
  ec.clear();
  if (faults && (ec = faults->inject(IoOp::lock))) return false;
  // No share mode is the lock; the system deletes the file when the last handle goes.
  int fd = win32::descriptorFor(
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr),
      ec);
  if (ec == RunError::heldByAnotherProgram) {
    ec = std::make_error_code(std::errc::operation_would_block);
  }
  if (fd < 0) return false;
  file_ = File(fd);
  path_ = path;
  pending_ = PendingFile(path);
  return true;
}

void OutputLock::release() noexcept {
  if (!file_.isOpen()) return;
  pending_.release();
  file_ = File();
}

}  // namespace vostrel
