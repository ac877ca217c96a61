#include <cstdio>
#include <string_view>

#include "messages/window_texts.h"
#include "ui/Guide.h"
#include "ui/Main.h"

#include "platform/file.h"
#include "platform/pending_files.h"
#include "ui/toolkit/TApplication.h"

namespace {

// `vostrel --help`; help that cannot be written is a failure, as for vostrel-cli.
int printHelp() {
  std::fputs(vostrel::text::kWindowHelp.data(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

// The window takes no files on its command line; --guide is the menu entry's action, and
// any other argument is left to the toolkit, as Qt's own -platform.
int main(int argc, char* argv[]) {
  // Started without standard descriptors, the first file opened would become one of them.
  vostrel::openStandardDescriptors();
  std::string_view option = argc == 2 ? argv[1] : "";
  if (option == "--help") return printHelp();
  if (!TApplication::displayAvailable()) {
    std::fprintf(stderr, "%s\n", vostrel::text::kNoDisplay.data());
    return 1;
  }
  TApplication application(argc, argv, applicationSettings());
  if (option == "--guide") return openGuide(guidePath(Application->ExeName())) ? 0 : 1;
  // Interrupted while it writes, the window removes its temporary file and lock too.
  vostrel::installSignalHandlers();
  return Application->start([] { Application->CreateForm(frmMain); });
}
