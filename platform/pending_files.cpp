#include "platform/pending_files.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "platform/pending_files_sys.h"

namespace vostrel {
namespace {

using Char = std::filesystem::path::value_type;

// A run holds two: its temporary file and its lock.
constexpr int kSlots = 4;
std::atomic<Char*> slots[kSlots];

Char* copyOf(const std::filesystem::path& path) {
  const auto& text = path.native();
  auto* copy = new Char[text.size() + 1];
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(Char));
  return copy;
}

}  // namespace

PendingFile::PendingFile(const std::filesystem::path& path) {
  Char* copy = copyOf(path);
  for (int i = 0; i < kSlots; ++i) {
    Char* empty = nullptr;
    if (slots[i].compare_exchange_strong(empty, copy)) {
      slot_ = i;
      return;
    }
  }
  delete[] copy;  // more at once than a run makes: left to the run's own clean-up
}

PendingFile::PendingFile(PendingFile&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void PendingFile::release() noexcept {
  if (slot_ < 0) return;
  delete[] slots[std::exchange(slot_, -1)].exchange(nullptr);
}

void removePendingFiles() noexcept {
  for (auto& slot : slots) {
    // Taken while in use, so that the run, on another thread on Windows, never frees
    // it under us; given back for the run to free.
    if (Char* path = slot.exchange(nullptr)) {
      detail::removeNow(path);
      slot.store(path);
    }
  }
}

}  // namespace vostrel
