// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing of the player's options, and the answers that need no window.
#include "PlayerArguments.h"

#include "FileKind.h"
#include "SayFailure.h"

#include <cstdio>

// Turns the argument list into either an exit status, with its answer already printed, or the name
// of a file to play. AnswerCommandLine hands argv to ParsePlayerArguments, which takes what the
// reader yields one argument at a time and gives up at the first it cannot accept, leaving the
// reason in error. The help text is joined at run time from a list of formats kept elsewhere, so
// no initializer of another static object may read it.
const std::string kPlayerHelp =
    "Plays the audio file FILE on the default sound output and shows a live 16-band meter of it\n"
    "in a small window; closing the window (or Ctrl+W, Ctrl+Q) ends the program. With no FILE,\n"
    "an open-file dialog asks for one.\n"
    "\n"
    "FILE may be " +
    std::string(kPlayableFormats) +
    "; its content tells which.\n"
    "\n"
    "Keys in the window:\n"
    "  Space              pause, play on (played out: play again from the start)\n"
    "  Left, Right        5 s back, forward (with Shift: 30 s)\n"
    "  Home               back to the start\n"
    "  Ctrl+O             play another file, chosen in the dialog\n"
    "  Ctrl+W, Ctrl+Q     close the window\n"
    "A file dropped on the window plays instead of the current one. The desktop's media\n"
    "controls (MPRIS2 on the session bus: media keys, playerctl) reach it too.\n"
    "\n"
    "  -h, --help  print this help and exit\n"
    "  --version   print the version and exit\n"
    "  --          end of options: the next argument is FILE even if it starts with -\n"
    "\n"
    "The toolkit's own options (-platform, -display, -style ...) are not read; its environment\n"
    "is (QT_QPA_PLATFORM, QT_SCALE_FACTOR ...).\n"
    "\n"
    "Exit status: 0 when the window is closed or the dialog cancelled, 1 when no display can be\n"
    "reached or the display goes away, 2 for bad arguments.";

std::optional<PlayerArguments> ParsePlayerArguments(int argc, char** argv, std::string& error) {
  PlayerArguments args;
  bool haveFile = false;
  // The loop below never sets Help or Version; the reader is given args for the options it knows.
  ArgumentReader reader(argc, argv, args);
  for (std::string arg; reader.Next(arg);) {
    // Asked before the FILE checks: for "a.mp3 -x" the message is "unknown option -x", not "only
    // one FILE".
    if (reader.IsOption(arg)) {
      error = "unknown option " + arg;
      return std::nullopt;
    } else if (haveFile) {
      error = "only one FILE";
      return std::nullopt;
    } else if (arg.empty()) {
      // Refused here because an empty File means that none was given, which would open the dialog.
      error = "the file name is empty";
      return std::nullopt;
    } else {
      args.File = arg;
      haveFile = true;
    }
  }
  return args;
}

std::optional<int> AnswerCommandLine(int argc, char** argv, std::string& file) {
  std::string error;
  const auto args = ParsePlayerArguments(argc, argv, error);
  if (!args) {
    SayFailure(error);
    std::fprintf(stderr, "%s\n", kPlayerUsage);
    return 2;
  }
  if (args->Help)
    return PrintAnswer(std::string(kPlayerUsage) + "\n" + kPlayerHelp + "\n");
  if (args->Version)
    return PrintAnswer("spectrum " SPECTRUM_VERSION "\n");
  // Written only on this path; after any answer above, the caller's string is as it was.
  file = args->File;
  return std::nullopt;
}
