// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the application object, the main window, the event loop.
#include "Application.h"
#include "Unit1.h"

int main() {
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
