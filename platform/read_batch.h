// Calls to the system made several at a time: where the system takes them so (io_uring on
// Linux), a small source file is read, its end found, and the file before it closed, in
// one call instead of four.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/source_file.h"

namespace vostrel {

// What the batch read of a small file gave.
struct SmallRead {
  std::size_t got = 0;  // bytes from the front of the file
  bool ended = false;   // the end was found with them: no further read is needed
};

// One per reader, kept from one file to the next. Without a ring of the system's own,
// on Windows, where liburing was not there to build with, or where the system refuses
// one (a container's filter), every call is made one at a time, as before.
class ReadBatch {
 public:
  ReadBatch();
  ReadBatch(const ReadBatch&) = delete;
  ReadBatch& operator=(const ReadBatch&) = delete;
  // The closes still waiting are made.
  ~ReadBatch();

  // The front of a regular file whose stamped size fits in into, and the read that finds
  // its end, in one call. The file's position is left after the bytes. Nothing
  // when this cannot be done: no ring, a file that is not small, or bytes not all in the
  // system's cache (cacheMissed then says so); the caller reads the plain way instead.
  std::optional<SmallRead> readSmall(SourceFile& file, std::span<std::uint8_t> into,
                                     bool& cacheMissed);
  // Closes file with the next batch, at the latest when the batch settles.
  void close(SourceFile& file);
  // Makes the closes still waiting now; true when there were any, whose descriptors are
  // free again.
  bool settle();

 private:
  struct Ring;
  Ring* ring();

  std::unique_ptr<Ring> ring_;
  bool tried_ = false;
};

}  // namespace vostrel
