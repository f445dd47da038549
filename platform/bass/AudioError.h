// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the audio library tells the user why something did not work:
// a single line on standard error. Whatever the message holds (a file name
// may hold any byte) is shown as OneLine shows it: \n, \x1b, \u009b ...
#pragma once

#include <string_view>

void PrintAudioError(std::string_view message);
