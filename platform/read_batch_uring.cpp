#include <liburing.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/read_batch.h"

namespace vostrel {

// The ring, the closes put in it and not yet submitted, and how many submitted reads have
// not come back, so that their completions never overflow it. A close comes back only
// when it fails. A ring that failed once is used no more: what it holds unsubmitted would
// close descriptors that are reused.
struct ReadBatch::Ring {
  static constexpr unsigned kEntries = 8;
  static constexpr unsigned kMostWaiting = 2;
  enum Call : std::uint64_t { closing, front, after, drained };

  // Every call given is taken, a failing one too, so that none is left behind in the
  // ring; a system without that (before Linux 5.18) gets no ring. Completions are
  // taken in the call that waits for them where the system can (6.1), for a ring of one
  // thread, which the reader is.
  Ring()
      : made(io_uring_queue_init(kEntries, &ring,
                                 IORING_SETUP_SUBMIT_ALL | IORING_SETUP_SINGLE_ISSUER |
                                     IORING_SETUP_DEFER_TASKRUN) == 0 ||
             io_uring_queue_init(kEntries, &ring, IORING_SETUP_SUBMIT_ALL) == 0) {}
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
    inFlight += static_cast<unsigned>(done) - waiting;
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
    if (call != closing) --inFlight;
    return call;
  }

  // The closes submitted are done once a call that waits for all before it comes back.
  bool settle() {
    const bool any = waiting > 0;
    if (!hasRoom(1)) return any;
    io_uring_sqe* nop = io_uring_get_sqe(&ring);
    io_uring_prep_nop(nop);
    tag(nop, drained, IOSQE_IO_DRAIN);
    if (submit()) {
      while (inFlight > 0 && reap(true) >= 0) {
      }
    }
    return any;
  }

  bool hasRoom(unsigned calls) { return !broken && io_uring_sq_space_left(&ring) >= calls; }

  // After the call is prepared, which clears its flags.
  static void tag(io_uring_sqe* sqe, Call call, unsigned flags = 0) {
    io_uring_sqe_set_data64(sqe, call);
    io_uring_sqe_set_flags(sqe, flags);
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

namespace {

// The byte after the end lies in the last page of the file's bytes unless they fill it.
bool endSharesLastPage(std::uint64_t size) {
  static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return size % page != 0;
}

}  // namespace

// The reads give their offsets, so that the file's position moves only when the file
// goes on past its stamped size. Where the byte after the end shares the last page, the
// front read asks for it too: that page came from the cache, so a read that stops at the
// size stopped at the end. Otherwise a read of its own after the front finds the end;
// the two are not linked, which costs the system a step of its own for each, and the
// second is worth something only if the first was whole.
std::optional<SmallRead> ReadBatch::readSmall(SourceFile& file, std::span<std::uint8_t> into,
                                              bool& cacheMissed) {
  cacheMissed = false;
  const std::uint64_t size = file.stamp().size;
  const bool oneRead = endSharesLastPage(size);
  const unsigned calls = oneRead ? 1 : 2;
  if (file.kind() != FileKind::regular || size == 0 || size >= into.size() || size > UINT32_MAX ||
      !ring() || !ring_->hasRoom(calls)) {
    return std::nullopt;
  }
  Ring& r = *ring_;
  io_uring_sqe* front = io_uring_get_sqe(&r.ring);
  io_uring_prep_read(front, file.fd_, into.data(), static_cast<unsigned>(size + oneRead), 0);
  front->rw_flags = RWF_NOWAIT;  // bytes that must come from the disk come the plain way
  Ring::tag(front, Ring::front);
  if (!oneRead) {
    io_uring_sqe* after = io_uring_get_sqe(&r.ring);
    io_uring_prep_read(after, file.fd_, &r.probe, 1, size);
    Ring::tag(after, Ring::after);
  }
  if (!r.submit(calls)) return std::nullopt;
  int got = 0, beyond = 0;
  for (unsigned seen = 0; seen < calls;) {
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
  io_uring_sqe* close = io_uring_get_sqe(&r->ring);
  io_uring_prep_close(close, std::exchange(file.fd_, -1));
  Ring::tag(close, Ring::closing, IOSQE_CQE_SKIP_SUCCESS);
  if (r->waiting < Ring::kMostWaiting) return;
  if (r->submit()) {
    while (r->reap(false) >= 0) {  // a close that failed, or reads done meanwhile
    }
  }
}

bool ReadBatch::settle() { return ring_ && ring_->settle(); }

ReadBatch::ReadBatch() = default;
ReadBatch::~ReadBatch() = default;

}  // namespace vostrel
