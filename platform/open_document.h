// Opens a document with whatever viewer the desktop has for its kind of file, for the
// users' guide that the menu entry opens.
#pragma once

#include <chrono>
#include <filesystem>
#include <system_error>

namespace vostrel {

struct OpenResult {
  enum class Outcome {
    opened,    // the viewer started, or the opener is still starting it
    noOpener,  // the desktop's opener (xdg-open) could not be started
    noViewer,  // the desktop has no program for this kind of file
    failed,    // the opener failed otherwise
  };
  Outcome outcome = Outcome::opened;
  // For failed: the opener's exit status, or 0 when the system's error says why.
  int status = 0;
  std::error_code error;
};

// Opens path with the desktop's viewer: xdg-open on POSIX, the shell on Windows. An
// opener that has not ended within patience has the viewer running in its place (a
// desktop without its own service for it runs the viewer as xdg-open's child).
OpenResult openDocument(const std::filesystem::path& path, std::chrono::milliseconds patience);

}  // namespace vostrel
