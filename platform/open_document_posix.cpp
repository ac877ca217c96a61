/*
 * Starts xdg-open as a child process, polls for its end until patience runs out, and turns its
 * wait status into an OpenResult.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/open_document.h"

extern char** environ;

namespace vostrel {
namespace {

// xdg-open's exit status when it found no program for the file.
constexpr int kNoViewerStatus = 3;
constexpr auto kPoll = std::chrono::milliseconds(10);

OpenResult outcomeOf(int status) {
  using Outcome = OpenResult::Outcome;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoViewerStatus) return {Outcome::noViewer, 0, {}};
  // Death by a signal is given as a shell gives it, 128 plus the signal's number: SIGKILL, 9,
  // becomes 137.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {Outcome::failed, code, {}};
}

}  // namespace

OpenResult openDocument(const std::filesystem::path& path, std::chrono::milliseconds patience) {
  std::string opener = "xdg-open";
  std::string document = path.native();
  char* argv[] = {opener.data(), document.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp looks the opener up in PATH and returns the error number itself, so errno is not
  // read.
  if (int error = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ)) {
    return {OpenResult::Outcome::noOpener, 0, {error, std::generic_category()}};
  }
  auto deadline = std::chrono::steady_clock::now() + patience;
  int status = 0;
  // Zero means that the child still runs; WNOHANG returns at once, so that the deadline can be
  // checked between polls.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(kPoll);
  }
  return outcomeOf(status);
}

}  // namespace vostrel
