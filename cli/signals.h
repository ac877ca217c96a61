#pragma once

namespace vostrel::cli {

// A broken pipe or a file size limit comes back as a failed write, which takes the
// normal failure path. An interruption (SIGINT, SIGTERM, SIGHUP; Ctrl+C and Ctrl+Break
// on Windows) removes the run's temporary file and lock, then ends the process as the
// signal would have.
void installSignalHandlers();

}  // namespace vostrel::cli
