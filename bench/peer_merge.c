/* A tight merge in C, the peer the benchmark holds vostrel-cli against: the same records
 * in the same blocks, written by the same protocol (a private temporary beside 800.fil,
 * fsync, rename, fsync of the folder), with none of the checks of the real program.
 *   peer_merge [--ahead N] [--writeback MIB] DIR FILE...
 * --ahead N keeps N files open ahead of the one being read, with POSIX_FADV_WILLNEED;
 * --writeback MIB starts the disk writing the temporary every MIB MiB
 * (sync_file_range), the final fsync kept. */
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

int main(int argc, char** argv) {
  int ahead = 0, arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (!strcmp(argv[arg], "--ahead")) ahead = atoi(argv[++arg]);
    if (!strcmp(argv[arg], "--writeback")) writebackStep = atoll(argv[++arg]) << 20;
  }
  if (arg >= argc || chdir(argv[arg++]) != 0) return fprintf(stderr, "usage\n"), 2;
  char** files = argv + arg;
  int count = argc - arg;
  outFd = open(".peer-800.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (outFd < 0) return perror("temporary"), 1;
  header(0);
  int* fds = calloc((size_t)count, sizeof *fds);
  int opened = 0;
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
