// Files of a list opened ahead of their turn, so that the system reads them in from the
// disk while earlier ones are carried. Only a hint: what is read, and when each file is
// reported, stays as without it.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <vector>

#include "platform/source_file.h"

namespace vostrel {

class ReadAhead {
 public:
  // Holds at most `window` files open ahead once started, fewer when the descriptors
  // run short.
  ReadAhead(const std::vector<std::filesystem::path>& paths, std::size_t window)
      : paths_(paths), window_(window) {}

  void start() { started_ = true; }
  bool started() const { return started_; }
  // Starts, if not yet started, with the files after turn.
  void startAfter(std::size_t turn);
  // Opens the files after turn, up to the window.
  void fill(std::size_t turn);
  // The file of path number turn when it was opened ahead; else nothing, and the turn
  // opens it. The caller checks that the path still names it.
  SourceFile take(std::size_t turn);
  bool holdsAny() const;
  // Closes what is held and keeps at most half as many from now on.
  void shrink();

 private:
  struct Ahead {
    std::size_t turn;
    SourceFile file;
  };

  const std::vector<std::filesystem::path>& paths_;
  std::size_t window_;
  bool started_ = false;
  std::size_t next_ = 0;  // the next path to open ahead
  std::deque<Ahead> ahead_;
};

// Descriptors ran short: the files held ahead give theirs back.
bool tooManyOpen(std::error_code ec);

}  // namespace vostrel
