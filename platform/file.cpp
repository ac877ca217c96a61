/*
 * Moves, reads, writes and closes a file handle through the sys calls that each platform supplies.
 * Reads, writes and closes first ask the optional fault seam, whose error is reported as the
 * operation's own. Descriptor -1 marks a handle that owns nothing, which the destructor skips.
 */
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/file_sys.h"

namespace vostrel {

std::error_code sys::lastError() { return {errno, std::generic_category()}; }

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor and keep its number.
  if (this != &other) {
    if (fd_ >= 0) sys::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    faults_ = std::exchange(other.faults_, nullptr);
    id_ = std::exchange(other.id_, std::nullopt);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) sys::close(fd_);
}

std::error_code File::inject(IoOp op) const {
  return faults_ ? faults_->inject(op) : std::error_code{};
}

std::size_t File::read(std::span<std::uint8_t> into, std::error_code& ec) {
  if ((ec = inject(IoOp::read))) return 0;
  long long got = sys::retried([&] { return sys::read(fd_, into.data(), into.size()); });
  if (got >= 0) return static_cast<std::size_t>(got);
  ec = sys::lastError();
  return 0;
}

std::size_t File::readUpTo(std::span<std::uint8_t> into, std::error_code& ec) {
  std::size_t size = 0;
  while (size < into.size()) {
    // A short read, as from a pipe, does not end the loop.
    std::size_t got = read(into.subspan(size), ec);
    if (ec || got == 0) break;
    size += got;
  }
  return size;
}

bool File::writeAll(std::span<const std::uint8_t> bytes, std::error_code& ec) {
  while (!bytes.empty()) {
    if ((ec = inject(IoOp::write))) return false;
    // For 10 bytes and a limit of 4, full writes take 4, 4 and 2.
    std::size_t size =
        faults_ ? std::min(faults_->writable(bytes.size()), bytes.size()) : bytes.size();
    long long put = sys::retried([&] { return sys::write(fd_, bytes.data(), size); });
    // A write of 0 bytes must fail here, or the loop could spin forever.
    if (put <= 0) {
      ec = put < 0 ? sys::lastError() : std::make_error_code(std::errc::no_space_on_device);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return true;
}

bool File::close(std::error_code& ec) {
  ec = inject(IoOp::close);
  // Given up even after an injected error, so the destructor cannot close a reused number.
  int fd = std::exchange(fd_, -1);
  // Don't retry close on EINTR: the descriptor is gone either way.
  if (sys::close(fd) != 0 && !ec) ec = sys::lastError();
  return !ec;
}

}  // namespace vostrel
