#include <liburing.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/read_batch.h"

namespace vostrel {

// The ring, the closes put in it and not yet submitted, and how many submitted calls have
// not come back, so that their completions never overflow it. A ring that failed once is
// used no more: what it holds unsubmitted would close descriptors that are reused.
struct ReadBatch::Ring {
  static constexpr unsigned kEntries = 8;
  static constexpr unsigned kMostWaiting = 2;
  enum Call : std::uint64_t { closing, front, after };

  // Completions are taken in the call that waits for them, not on each return from the
  // system: a ring of one thread only, which the reader is. Older systems take neither.
  Ring()
      : made(io_uring_queue_init(kEntries, &ring,
                                 IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN) == 0 ||
             io_uring_queue_init(kEntries, &ring, 0) == 0) {}
  ~Ring() {
    if (!made) return;
    settle();
    io_uring_queue_exit(&ring);
  }

  // Should the system refuse, the closes waiting are made the plain way.
  bool submit(unsigned waitFor = 0) {
    if (broken) return false;
    int done;
    do {
      done = io_uring_submit_and_wait(&ring, waitFor);
    } while (done == -EINTR);
    if (done < 0) {
      for (unsigned i = 0; i < waiting; ++i) ::close(waitingFds[i]);
      waiting = 0;
      broken = true;
      return false;
    }
    inFlight += static_cast<unsigned>(done);
    waiting = 0;
    return true;
  }

  // Takes one completion, waiting for it when wait says so; the call it was, -1 if none.
  int reap(bool wait, int* result = nullptr) {
    io_uring_cqe* cqe = nullptr;
    int ec;
    do {
      ec = wait ? io_uring_wait_cqe(&ring, &cqe) : io_uring_peek_cqe(&ring, &cqe);
    } while (ec == -EINTR);
    if (ec < 0) {
      broken = wait;
      return -1;
    }
    const auto call = static_cast<int>(io_uring_cqe_get_data64(cqe));
    if (result) *result = cqe->res;
    io_uring_cqe_seen(&ring, cqe);
    --inFlight;
    return call;
  }

  bool settle() {
    const bool any = waiting > 0;
    if (submit()) {
      while (inFlight > 0 && reap(true) >= 0) {
      }
    }
    return any;
  }

  bool hasRoom(unsigned calls) { return !broken && io_uring_sq_space_left(&ring) >= calls; }

  io_uring_sqe* next(Call call) {
    io_uring_sqe* sqe = io_uring_get_sqe(&ring);
    io_uring_sqe_set_data64(sqe, call);
    return sqe;
  }

  io_uring ring{};
  const bool made;
  bool broken = false;
  unsigned inFlight = 0;
  unsigned waiting = 0;
  int waitingFds[kMostWaiting] = {};
  std::uint8_t probe = 0;
};

ReadBatch::Ring* ReadBatch::ring() {
  if (!tried_) {
    tried_ = true;
    auto ring = std::make_unique<Ring>();
    if (ring->made) ring_ = std::move(ring);
  }
  return ring_.get();
}

// The two reads give their offsets, so that the file's position moves only when the file
// goes on past its stamped size. They are not linked, which costs the system a step of
// its own for each: the second, made after the first, finds the end only if the first
// was whole, and is worth nothing otherwise.
std::optional<SmallRead> ReadBatch::readSmall(SourceFile& file, std::span<std::uint8_t> into,
                                              bool& cacheMissed) {
  cacheMissed = false;
  const std::uint64_t size = file.stamp().size;
  if (file.kind() != FileKind::regular || size == 0 || size >= into.size() ||
      size > UINT32_MAX || !ring() || !ring_->hasRoom(2)) {
    return std::nullopt;
  }
  Ring& r = *ring_;
  io_uring_sqe* front = r.next(Ring::front);
  io_uring_prep_read(front, file.fd_, into.data(), static_cast<unsigned>(size), 0);
  front->rw_flags = RWF_NOWAIT;  // bytes that must come from the disk come the plain way
  io_uring_prep_read(r.next(Ring::after), file.fd_, &r.probe, 1, size);
  if (!r.submit(2)) return std::nullopt;
  int got = 0, beyond = 0;
  for (int seen = 0; seen < 2;) {
    int result = 0;
    const int call = r.reap(true, &result);
    if (call < 0) return std::nullopt;
    if (call == Ring::front) got = result, ++seen;
    if (call == Ring::after) beyond = result, ++seen;
  }
  cacheMissed = got == -EAGAIN;
  if (got < 0) return std::nullopt;
  const bool ended = static_cast<std::uint64_t>(got) == size && beyond == 0;
  if (!ended && got > 0 && ::lseek(file.fd_, got, SEEK_SET) != got) return std::nullopt;
  return SmallRead{static_cast<std::size_t>(got), ended};
}

void ReadBatch::close(SourceFile& file) {
  Ring* r = ring_.get();
  if (!r || !file.isOpen() || !r->hasRoom(1)) {
    file.close();
    return;
  }
  r->waitingFds[r->waiting++] = file.fd_;
  io_uring_prep_close(r->next(Ring::closing), std::exchange(file.fd_, -1));
  if (r->waiting < Ring::kMostWaiting) return;
  if (r->submit()) {
    while (r->inFlight > 0 && r->reap(false) >= 0) {
    }
  }
}

bool ReadBatch::settle() { return ring_ && ring_->settle(); }

ReadBatch::ReadBatch() = default;
ReadBatch::~ReadBatch() = default;

}  // namespace vostrel
