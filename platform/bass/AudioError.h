// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the audio library tells the user why something did not work:
// a single line on standard error. Control characters in the message (a
// file name may hold any) are shown escaped: \n, \t, \r, \x1b ...
#pragma once

#include <string_view>

void PrintAudioError(std::string_view message);
