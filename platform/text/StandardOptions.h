// SPDX-License-Identifier: GPL-3.0-or-later
// The options every program here reads alike: -h/--help and --version answer
// at once, whatever follows them, and -- ends the options.
#pragma once

#include <string>

struct StandardOptions {
  bool Help = false;
  bool Version = false;
};

// A command line read in order, the standard options answered on the way:
//   ArgumentReader reader(argc, argv, args);
//   for (std::string arg; reader.Next(arg);) ... the program's own arguments
class ArgumentReader {
public:
  ArgumentReader(int argc, char** argv, StandardOptions& answer)
      : FArgc(argc), FArgv(argv), FAnswer(answer) {}

  // The next argument that is neither --, nor --help or --version (those set
  // the answer and end the reading); false at the end.
  bool Next(std::string& arg);

  // False once -- has been read: what follows are operands, even "-x".
  bool Options() const { return FOptions; }

  // The argument after the current one, taken as its value; null when there is none.
  const char* TakeValue() { return FIndex + 1 < FArgc ? FArgv[++FIndex] : nullptr; }

private:
  int FArgc;
  char** FArgv;
  StandardOptions& FAnswer;
  int FIndex = 0;
  bool FOptions = true;
};
