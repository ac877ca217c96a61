// Work that a second thread may share: the first pass's hashing, the sort of the keys.
#pragma once

#include <system_error>
#include <thread>

namespace vostrel::repeats {

// Runs work(0) on this thread and, when helped, work(1) on a second one meanwhile;
// alone when no thread can be had.
template <typename Work>
void runShared(bool helped, Work&& work) {
  std::thread helper;
  try {
    if (helped) helper = std::thread([&] { work(1); });
  } catch (const std::system_error&) {
  }
  work(0);
  if (helper.joinable()) helper.join();
}

}  // namespace vostrel::repeats
