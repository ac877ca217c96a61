// The system calls under File, one set per platform, for the code they share.
#pragma once

#include <cerrno>
#include <cstddef>
#include <system_error>

namespace vostrel::sys {

// Makes the call again while a signal interrupts it (-1 with EINTR, which Windows never
// says), and gives what it returned last. Not for close: the descriptor is gone either way.
template <typename Call>
auto retried(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

std::error_code lastError();
// As read(2) and write(2): the bytes moved, or -1 with errno set.
long long read(int fd, void* into, std::size_t size);
long long write(int fd, const void* from, std::size_t size);
int close(int fd);

}  // namespace vostrel::sys
