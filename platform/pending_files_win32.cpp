#include <windows.h>

#include "platform/pending_files.h"
#include "platform/pending_files_sys.h"

namespace vostrel {
namespace {

// Runs on a thread of its own; the default handler that follows ends the process.
BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    removePendingFiles();
  }
  return FALSE;
}

}  // namespace

void detail::removeNow(const wchar_t* path) noexcept { ::DeleteFileW(path); }

void installSignalHandlers() { ::SetConsoleCtrlHandler(onControl, TRUE); }

}  // namespace vostrel
