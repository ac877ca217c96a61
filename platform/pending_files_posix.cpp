#include <signal.h>
#include <unistd.h>

#include "platform/pending_files.h"
#include "platform/pending_files_sys.h"

namespace vostrel {
namespace {

// Unlike git's sigchain, which keeps the handler it replaced and calls it in turn, this
// one sets the signal back to its default and raises it again: nothing else in the
// process installs a handler for these signals (a handler found ignored is left so),
// and dying of the signal itself is what the caller must see, as the shell's status 130.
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
