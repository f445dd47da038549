// SPDX-License-Identifier: GPL-3.0-or-later
// The options every program here reads alike: -h/--help and --version answer
// at once, whatever follows them, and -- ends the options.
#pragma once

#include <string>
#include <string_view>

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
  // arg, just read, is an option: a dash and more, before any --. A lone "-"
  // is an operand (standard input or output, where a program takes it).
  bool IsOption(const std::string& arg) const {
    return FOptions && arg.size() > 1 && arg[0] == '-';
  }

  // The argument after the current one, taken as its value; null when there is none.
  const char* TakeValue() { return FIndex + 1 < FArgc ? FArgv[++FIndex] : nullptr; }

private:
  int FArgc;
  char** FArgv;
  StandardOptions& FAnswer;
  int FIndex = 0;
  bool FOptions = true;
};

// Writes an answer (--help, --version) on standard output. Standard output
// fails like any other output: --help > /dev/full says so (SayFailure) and
// returns status 1; 0 otherwise.
int PrintAnswer(std::string_view text);
