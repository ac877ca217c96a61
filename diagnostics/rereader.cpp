/*
 * Copies single records out of earlier files through four cached windows, so that reads which
 * follow one another seldom touch the disk; the window used longest ago gives way to a new file.
 */
#include "diagnostics/rereader.h"

#include <algorithm>

#include "platform/run_error.h"

namespace vostrel::repeats {

bool Rereader::read(RecordPlace place, std::span<std::uint8_t, kCarriedSize> into,
                    std::error_code& ec) {
  Window* w = windowFor(place.file, ec);
  if (!w) return false;
  auto offset = static_cast<std::uint64_t>(offsetOf_(place.record));
  // A record that straddles the window's end is read afresh: with start 0 and size 100, 60 bytes
  // at offset 50 would need 110.
  if (offset < w->start || offset + kCarriedSize > w->start + w->size) {
    if (!w->handle.seek(offset, ec)) return false;
    w->start = offset;
    w->size = w->handle.readUpTo(w->bytes, ec);
    if (ec) return false;
  }
  if (offset + kCarriedSize > w->start + w->size) {
    ec = RunError::sourceChanged;  // shorter than when it was read
    return false;
  }
  std::copy_n(w->bytes.begin() + static_cast<std::ptrdiff_t>(offset - w->start), kCarriedSize,
              into.begin());
  return true;
}

Rereader::Window* Rereader::windowFor(std::size_t file, std::error_code& ec) {
  auto byUse = [](const Window& a, const Window& b) { return a.used < b.used; };
  auto found = std::find_if(windows_.begin(), windows_.end(),
                            [&](const Window& w) { return w.file == file; });
  // Windows not yet used have used 0, so they go before any that holds a file.
  Window& w =
      found != windows_.end() ? *found : *std::min_element(windows_.begin(), windows_.end(), byUse);
  w.used = ++clock_;
  if (w.file == file) return &w;
  // Holds kNoFile until the open succeeds, so a failed one is never matched later; the buffer is
  // kept for reuse.
  w = Window{kNoFile, File::openForReading(paths_[file], ec), 0, 0, clock_, std::move(w.bytes)};
  if (!w.handle.isOpen()) return nullptr;
  w.file = file;
  w.bytes.resize(kWindowSize);
  return &w;
}

}  // namespace vostrel::repeats
