#include "ui/Main.h"

#include "ui/toolkit/TApplication.h"

int main(int argc, char* argv[]) {
  TApplication application(argc, argv);
  return Application->Start([] { Application->CreateForm(frmMain); });
}
