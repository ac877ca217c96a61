#include <signal.h>
#include <unistd.h>

#include "platform/pending_files.h"

namespace vostrel {
namespace {

void onSignal(int signal) {
  removePendingFiles();
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered once this handler returns
}

}  // namespace

void detail::removeNow(const char* path) noexcept { ::unlink(path); }

void installSignalHandlers() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action {};
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace vostrel
