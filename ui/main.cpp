#include <cstdio>

#include "messages/window_texts.h"
#include "ui/Main.h"

#include "platform/file.h"
#include "platform/pending_files.h"
#include "ui/toolkit/TApplication.h"

int main(int argc, char* argv[]) {
  // Started without standard descriptors, the first file opened would become one of them.
  vostrel::openStandardDescriptors();
  if (!TApplication::displayAvailable()) {
    std::fprintf(stderr, "%s\n", vostrel::text::kNoDisplay.data());
    return 1;
  }
  // Interrupted while it writes, the window removes its temporary file and lock too.
  vostrel::installSignalHandlers();
  TApplication application(argc, argv, applicationSettings());
  return Application->start([] { Application->CreateForm(frmMain); });
}
