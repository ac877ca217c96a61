// Files of a list opened ahead of their turn, so that the system reads them in from the
// disk while earlier ones are carried. Only a hint: what is read, and when each file is
// reported, stays as without it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/source_file.h"

namespace vostrel {

// The first files ahead are opened by the caller when reading ahead starts; from then on
// a thread of its own keeps the window filled, so that the calls that open files and ask
// the system for their bytes are made beside the turns, not between them.
class ReadAhead {
 public:
  // Holds at most `window` files open ahead once started, fewer when the descriptors
  // run short.
  ReadAhead(const std::vector<std::filesystem::path>& paths, std::size_t window)
      : paths_(paths), window_(window) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Stops the thread, then closes what is held.
  ~ReadAhead();

  void start() { started_ = true; }
  bool started() const { return started_; }
  // Starts, if not yet started, with the files after turn.
  void startAfter(std::size_t turn);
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

  bool roomAhead() const;
  // Opens the next file ahead, the lock released meanwhile; false when there was no room.
  bool openNext(std::unique_lock<std::mutex>& lock);
  void keepFilled();
  void startFiller();

  const std::vector<std::filesystem::path>& paths_;
  std::size_t window_;
  bool started_ = false;
  std::mutex mutex_;  // guards what follows
  std::size_t next_ = 0;  // the next path to open ahead
  std::size_t turn_ = 0;  // the turn last taken: files before it are no longer wanted
  std::deque<Ahead> ahead_;
  bool opening_ = false;  // a file is being opened ahead, outside the lock
  bool paused_ = false;
  bool stopping_ = false;
  bool fillerTried_ = false;
  std::condition_variable wanted_;   // the thread waits for room in the window
  std::condition_variable settled_;  // shrink waits for an open in flight
  std::thread filler_;
};

// Descriptors ran short: the files held ahead give theirs back.
bool tooManyOpen(std::error_code ec);

}  // namespace vostrel
