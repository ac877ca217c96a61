#include "ui/Main.h"

#include "conversion/file.h"
#include "ui/toolkit/TApplication.h"

int main(int argc, char* argv[]) {
  vostrel::openStandardDescriptors();
  TApplication application(argc, argv);
  return Application->Start([] { Application->CreateForm(frmMain); });
}
