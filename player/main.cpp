// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the command line, the application object, the main window,
// the event loop.
#include "Application.h"
#include "PlayerArguments.h"
#include "Unit1.h"

int main(int argc, char** argv) {
  if (const auto answered = AnswerCommandLine(argc, argv, FileFromCommandLine))
    return *answered;
  Application->Initialize();
  Application->CreateForm(Form1);
  return Application->Run();
}
