#include "launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace bench {
namespace {

bool writeAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool readAll(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Each request: its size, then the output's path and the arguments, each ending in NUL.
Launched spawn(std::vector<char>& request) {
  std::vector<char*> argv;
  for (std::size_t at = 0; at < request.size();
       at += std::char_traits<char>::length(&request[at]) + 1) {
    argv.push_back(&request[at]);
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, argv[0], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Launched m;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  if (::posix_spawn(&child, argv[1], &actions, nullptr, argv.data() + 1, environ) == 0) {
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKiB = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::posix_spawn_file_actions_destroy(&actions);
  return m;
}

[[noreturn]] void serve(int requests, int replies) {
  std::vector<char> request;
  for (std::uint64_t size = 0; readAll(requests, &size, sizeof size);) {
    request.resize(size);
    if (!readAll(requests, request.data(), size)) break;
    const Launched m = spawn(request);
    if (!writeAll(replies, &m, sizeof m)) break;
  }
  ::_exit(0);
}

}  // namespace

Launcher::Launcher() {
  int down[2], up[2];
  if (::pipe(down) != 0 || ::pipe(up) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(down[1]);
    ::close(up[0]);
    serve(down[0], up[1]);
  }
  ::close(down[0]);
  ::close(up[1]);
  requests_ = down[1];
  replies_ = up[0];
}

Launcher::~Launcher() {
  ::close(requests_);
  ::close(replies_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

Launched Launcher::run(const std::vector<std::string>& args, const std::string& out) {
  std::vector<char> request(out.begin(), out.end());
  request.push_back('\0');
  for (const auto& a : args) {
    request.insert(request.end(), a.begin(), a.end());
    request.push_back('\0');
  }
  const std::uint64_t size = request.size();
  Launched m;
  if (!writeAll(requests_, &size, sizeof size) || !writeAll(requests_, request.data(), size) ||
      !readAll(replies_, &m, sizeof m)) {
    return {};
  }
  return m;
}

}  // namespace bench
