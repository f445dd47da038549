// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the audio library tells the user why something did not work:
// a single line on standard error.
#pragma once

#include <string_view>

void PrintAudioError(std::string_view message);
