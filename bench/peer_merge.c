/* A tight merge in C, the peer the benchmark holds vostrel-cli against: the same records
 * in the same blocks, written by the same protocol (a private temporary beside 800.fil,
 * fsync, rename, fsync of the folder), with none of the checks of the real program.
 *   peer_merge [--ahead N] [--writeback MIB] [--uring] DIR FILE...
 * --ahead N keeps N files open ahead of the one being read, with POSIX_FADV_WILLNEED;
 * --writeback MIB starts the disk writing the temporary every MIB MiB
 * (sync_file_range), the final fsync kept;
 * --uring (where built with liburing) opens, reads to the end and closes each window of
 * 64 files through io_uring, two submissions a window, with a plain fstat of each file
 * between them, as the merge makes one: a measure of what batching the calls would give. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 2048, kRecord = 62, kCarried = 60, kPerBlock = 34, kBuffer = 1 << 20 };

static unsigned char out[kBuffer];
static size_t outUsed;
static long long written, lastWriteback, writebackStep;
static int outFd;
static long long blocks = 1;
static int slot;

static void flushOut(void) {
  if (write(outFd, out, outUsed) != (ssize_t)outUsed) perror("write"), exit(1);
  written += (long long)outUsed;
  outUsed = 0;
  if (writebackStep > 0 && written - lastWriteback >= writebackStep) {
    sync_file_range(outFd, lastWriteback, written - lastWriteback, SYNC_FILE_RANGE_WRITE);
    lastWriteback = written;
  }
}

static void put(const void* bytes, size_t size) {
  if (outUsed + size > sizeof out) flushOut();
  memcpy(out + outUsed, bytes, size);
  outUsed += size;
}

static void header(long long n) {
  unsigned char h[8] = {0xF0, 0xF2, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
  for (int i = 7; n > 0 || i == 7; --i, n /= 10) h[i] = (unsigned char)(0xF0 + n % 10);
  put(h, sizeof h);
}

static void record(const unsigned char* r) {
  if (slot == kPerBlock) {
    header(blocks++);
    slot = 0;
  }
  put(r, kCarried);
  ++slot;
}

static unsigned char in[kBuffer];

/* The records of one file's bytes, the leading part included. */
static void carryBytes(const unsigned char* bytes, size_t size) {
  for (size_t at = 64; size >= at + kRecord && bytes[at] != 0; at += kRecord) record(bytes + at);
}

/* Open, read to the end, close: the records of one file. */
static void carry(int fd) {
  size_t have = 0, skip = 64;
  for (ssize_t got; (got = read(fd, in + have, sizeof in - have)) > 0;) {
    have += (size_t)got;
    size_t at = 0;
    if (skip) {
      size_t s = have < skip ? have : skip;
      at = s, skip -= s;
    }
    for (; have - at >= kRecord; at += kRecord) {
      if (in[at] == 0) return;
      record(in + at);
    }
    memmove(in, in + at, have - at);
    have -= at;
  }
}

#ifdef VOSTREL_HAVE_LIBURING
#include <liburing.h>

enum { kWindow = 64, kCap = 8192 };
static unsigned char windowBytes[kWindow][kCap], windowEnd[kWindow][1];
static int windowFd[kWindow], windowGot[kWindow], windowAfter[kWindow];
static struct stat windowStat[kWindow];

static void submitAndReap(struct io_uring* ring, int ops) {
  io_uring_submit_and_wait(ring, (unsigned)ops);
  struct io_uring_cqe* cqe;
  for (int k = 0; k < ops; ++k) {
    io_uring_wait_cqe(ring, &cqe);
    unsigned kind = (unsigned)(cqe->user_data >> 16), i = (unsigned)(cqe->user_data & 0xffff);
    if (kind == 0) windowFd[i] = cqe->res;
    if (kind == 1) windowGot[i] = cqe->res;
    if (kind == 2) windowAfter[i] = cqe->res;
    io_uring_cqe_seen(ring, cqe);
  }
}

/* Kind 0 opens path, 1 reads the file, 2 reads on to find its end, 3 closes it. */
static void queue(struct io_uring* ring, unsigned kind, int i, const char* path,
                  unsigned char flags) {
  struct io_uring_sqe* sqe = io_uring_get_sqe(ring);
  if (kind == 0) io_uring_prep_openat(sqe, AT_FDCWD, path, O_RDONLY | O_CLOEXEC, 0);
  if (kind == 1) io_uring_prep_read(sqe, windowFd[i], windowBytes[i], kCap, (__u64)-1);
  if (kind == 2) io_uring_prep_read(sqe, windowFd[i], windowEnd[i], 1, (__u64)-1);
  if (kind == 3) io_uring_prep_close(sqe, windowFd[i]);
  sqe->flags |= flags;
  sqe->user_data = kind << 16 | (unsigned)i;
}

/* A file that does not fit in one buffer is read again the plain way. */
static void carryWindows(char** files, int count) {
  struct io_uring ring;
  if (io_uring_queue_init(4 * kWindow, &ring, 0) != 0) perror("io_uring"), exit(1);
  for (int first = 0; first < count; first += kWindow) {
    int n = count - first < kWindow ? count - first : kWindow;
    for (int i = 0; i < n; ++i) queue(&ring, 0, i, files[first + i], 0);
    submitAndReap(&ring, n);
    int ops = 0;
    for (int i = 0; i < n; ++i) {
      if (windowFd[i] < 0 || fstat(windowFd[i], &windowStat[i]) != 0) continue;
      queue(&ring, 1, i, NULL, IOSQE_IO_HARDLINK);
      queue(&ring, 2, i, NULL, IOSQE_IO_HARDLINK);
      queue(&ring, 3, i, NULL, 0);
      ops += 3;
    }
    submitAndReap(&ring, ops);
    for (int i = 0; i < n; ++i) {
      if (windowFd[i] < 0) continue;
      if (windowAfter[i] == 0 && windowGot[i] == windowStat[i].st_size) {
        carryBytes(windowBytes[i], (size_t)windowGot[i]);
      } else {
        int fd = open(files[first + i], O_RDONLY | O_CLOEXEC);
        if (fd >= 0) carry(fd), close(fd);
      }
    }
  }
  io_uring_queue_exit(&ring);
}
#endif

int main(int argc, char** argv) {
  int ahead = 0, arg = 1, uring = 0;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (!strcmp(argv[arg], "--uring")) uring = 1;
    if (!strcmp(argv[arg], "--ahead")) ahead = atoi(argv[++arg]);
    if (!strcmp(argv[arg], "--writeback")) writebackStep = atoll(argv[++arg]) << 20;
  }
#ifndef VOSTREL_HAVE_LIBURING
  if (uring) return fprintf(stderr, "built without liburing\n"), 2;
#endif
  if (arg >= argc || chdir(argv[arg++]) != 0) return fprintf(stderr, "usage\n"), 2;
  char** files = argv + arg;
  int count = argc - arg;
  outFd = open(".peer-800.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (outFd < 0) return perror("temporary"), 1;
  header(0);
  int* fds = calloc((size_t)count, sizeof *fds);
  int opened = 0;
#ifdef VOSTREL_HAVE_LIBURING
  if (uring) carryWindows(files, count), count = 0;
#endif
  for (int i = 0; i < count; ++i) {
    for (; opened < count && opened <= i + ahead; ++opened) {
      fds[opened] = open(files[opened], O_RDONLY | O_CLOEXEC);
      if (ahead && fds[opened] >= 0) posix_fadvise(fds[opened], 0, 0, POSIX_FADV_WILLNEED);
    }
    if (fds[i] < 0) continue;
    carry(fds[i]);
    close(fds[i]);
  }
  if (slot < kPerBlock) {
    static const unsigned char filler[kBlock] = {[0 ... kBlock - 1] = 0xC6};
    put(filler, (size_t)(kPerBlock - slot) * kCarried);
  }
  flushOut();
  mode_t mask = umask(0);
  if (fchmod(outFd, 0666 & ~mask) != 0 || fsync(outFd) != 0 || close(outFd) != 0) return 1;
  if (rename(".peer-800.tmp", "800.fil") != 0) return perror("rename"), 1;
  int folder = open(".", O_RDONLY | O_DIRECTORY);
  if (folder < 0 || fsync(folder) != 0) return perror("folder"), 1;
  close(folder);
  printf("Обработано блоков: %lld\n", blocks);
  return 0;
}
