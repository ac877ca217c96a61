#include "cli/signals.h"

#include "platform/pending_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace vostrel::cli {
namespace {

#ifdef _WIN32
// Runs on a thread of its own; the default handler that follows ends the process.
BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    removePendingFiles();
  }
  return FALSE;
}
#else
void onSignal(int signal) {
  removePendingFiles();
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered once this handler returns
}
#endif

}  // namespace

void installSignalHandlers() {
#ifdef _WIN32
  ::SetConsoleCtrlHandler(onControl, TRUE);
#else
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
#endif
}

}  // namespace vostrel::cli
