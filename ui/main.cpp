#include "ui/Main.h"

#include "platform/file.h"
#include "ui/toolkit/TApplication.h"

int main(int argc, char* argv[]) {
  // Started without standard descriptors, the first file opened would become one of them.
  vostrel::openStandardDescriptors();
  TApplication application(argc, argv);
  return Application->start([] { Application->CreateForm(frmMain); });
}
