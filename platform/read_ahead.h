// Files of a list opened ahead of their turn, so that the system reads them in from the
// disk while earlier ones are carried. Only a hint: what is read, and when each file is
// reported, stays as without it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/source_file.h"

namespace vostrel {

// Descriptors ran short: the window gives back what it holds, and the turn tries again.
bool tooManyOpen(std::error_code ec);

// The first files ahead are opened by the caller when reading ahead starts; from then on
// a thread of its own keeps the window filled, so that the calls that open files and ask
// the system for their bytes are made beside the turns, not between them.
class ReadAhead {
 public:
  // Holds at most `window` files open ahead once started, fewer when the descriptors
  // run short.
  ReadAhead(const std::vector<std::filesystem::path>& paths, std::size_t window)
      : paths_(paths), window_(window), ring_(window) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Stops the thread, then closes what is held.
  ~ReadAhead();

  void start() { started_ = true; }
  bool started() const { return started_; }
  // Told, after each turn, whether its file had to come from the disk: starts, if not
  // yet started, with the files after turn once files one after another did.
  void noticeWait(std::size_t turn, bool waited);
  // Has the files after turn opened, up to the window.
  void fill(std::size_t turn);
  // The file of path number turn when it was opened ahead; else nothing, and the turn
  // opens it. The caller checks that the path still names it.
  SourceFile take(std::size_t turn);
  // Whether a descriptor is held, or being taken, for a file ahead.
  bool holdsAny();
  // Closes what is held and keeps at most half as many from now on; nothing more is
  // opened until the next fill, so that the turn can have a descriptor given back.
  void shrink();

 private:
  struct Ahead {
    std::size_t turn;
    SourceFile file;
  };

  void startAfter(std::size_t turn);
  bool roomAhead() const;
  Ahead& front() { return ring_[first_]; }
  void popFront();
  // Opens the next file ahead, the lock released meanwhile; false when there was no room.
  bool openNext(std::unique_lock<std::mutex>& lock);
  void keepFilled();
  void startFiller();

  const std::vector<std::filesystem::path>& paths_;
  std::size_t window_;
  bool started_ = false;
  std::mutex mutex_;      // guards what follows
  std::size_t next_ = 0;  // the next path to open ahead
  std::size_t turn_ = 0;  // the turn last taken: files before it are no longer wanted
  // The files held ahead, in turn order: held_ of them from ring_[first_] on, in a ring
  // made once, so that the thread allocates nothing (its own heap would cost the
  // run's memory more than the files ahead do).
  std::vector<Ahead> ring_;
  std::size_t first_ = 0;
  std::size_t held_ = 0;
  bool opening_ = false;  // a file is being opened ahead, outside the lock
  bool paused_ = false;
  bool stopping_ = false;
  bool fillerTried_ = false;
  int waitsInARow_ = 0;
  std::condition_variable wanted_;   // the thread waits for room in the window
  std::condition_variable settled_;  // shrink waits for an open in flight
  std::thread filler_;
};

}  // namespace vostrel
