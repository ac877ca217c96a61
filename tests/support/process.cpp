#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/file_bytes.h"
#include "support/files.h"

namespace vostrel::test {
namespace {

[[noreturn]] void exec(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

RunningProgram startProgram(const std::filesystem::path& program,
                            const std::vector<std::string>& args, const std::filesystem::path& dir,
                            const std::function<void()>& inChild) {
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    if (::dup2(out[1], 1) < 0 || ::dup2(null, 2) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::close(out[0]);
    if (inChild) inChild();
    exec(program, args);
  }
  ::close(out[1]);
  return {child, out[0]};
}

namespace {

// In the child: the streams as the setup wants them, the folder, the limit.
bool prepare(const Setup& setup, const std::filesystem::path& outPath,
             const std::filesystem::path& errPath, const std::filesystem::path& dir) {
  const auto& outTarget = setup.outputTo.empty() ? outPath : setup.outputTo;
  int out = ::open(outTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(dir.c_str()) != 0) {
    return false;
  }
  ::close(out);
  ::close(err);
  if (setup.closeInput) ::close(0);
  if (setup.closeOutput) ::close(1);
  if (setup.closeError) ::close(2);
  if (setup.fileSizeLimit > 0) {
    rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit),
                 static_cast<rlim_t>(setup.fileSizeLimit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  }
  if (setup.inChild) setup.inChild();
  return true;
}

// Writes all of text into the pipe, then closes it: the program sees the end of its
// input. A program that stops reading early ends the write, not the test.
void writeInput(const int (&pipe)[2], std::string_view text) {
  ::close(pipe[0]);
  auto previous = ::signal(SIGPIPE, SIG_IGN);
  while (!text.empty()) {
    ssize_t n = ::write(pipe[1], text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  ::signal(SIGPIPE, previous);
  ::close(pipe[1]);
}

int statusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

ProcessResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& dir, const Setup& setup) {
  TempDir streams;
  auto outPath = streams / "out";
  auto errPath = streams / "err";
  int input[2] = {-1, -1};
  if (setup.input && ::pipe(input) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    if (setup.input && (::dup2(input[0], 0) < 0 || ::close(input[1]) != 0)) ::_exit(127);
    if (!prepare(setup, outPath, errPath, dir)) ::_exit(127);
    exec(program, args);
  }
  if (setup.input) writeInput(input, *setup.input);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(outPath), readText(errPath)};
}

std::string readLines(const RunningProgram& program, int lines) {
  std::string text;
  char c;
  while (lines > 0 && ::read(program.out, &c, 1) == 1) {
    text += c;
    if (c == '\n') --lines;
  }
  return text;
}

ProcessResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& dir, const std::function<void()>& inChild) {
  return runProgram(program, args, dir, Setup{.inChild = inChild});
}

int waitFor(const RunningProgram& program) {
  int status = 0;
  ::waitpid(program.pid, &status, 0);
  if (program.out >= 0) ::close(program.out);
  return statusOf(status);
}

}  // namespace vostrel::test
