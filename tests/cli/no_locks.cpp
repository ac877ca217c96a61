// Loaded into vostrel-cli through LD_PRELOAD: every flock fails as on a file system that
// cannot lock, such as an NFS mount without its lock service.
#include <cerrno>

extern "C" int flock(int, int) {
  errno = ENOLCK;
  return -1;
}
