// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the command line, the application object, the main window,
// the event loop.
#include "Application.h"
#include "Bass.h"
#include "DesktopId.h"
#include "PlayerArguments.h"
#include "PlayerControls.h"
#include "Unit1.h"

#include <cstdlib>

int main(int argc, char** argv) {
  // The desktop knows the program and its windows by its desktop id; its
  // lines on standard error start with its name, from the first.
  SetProgramIdentity("spectrum", kDesktopId);
  if (const auto answered = AnswerCommandLine(argc, argv, FileFromCommandLine))
    return *answered;
  // The mixer lists the player's streams under its name and desktop icon.
  SetAudioClient("Spectrum", kDesktopId);
  // On X11 the toolkit puts each frame through shared memory, and the server's
  // note that it is done wakes the toolkit's event thread and makes the next
  // paint wait on a round trip, every frame; a plain image put costs the
  // meter's small frames less. Only a default: a setting of the user's own
  // stands.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  Application->Initialize();
  Application->CreateForm(Form1);
  new PlayerControls(*Form1); // the window owns it
  return Application->Run();
}
