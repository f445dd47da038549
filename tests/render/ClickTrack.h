// SPDX-License-Identifier: GPL-3.0-or-later
// A click track for checking a video's sync: a 10 ms burst of the tone at
// the middle of band 4 at every whole second, starting at its peak so that
// its first sample already stands out, and the checks read back from the
// decoded video.
#pragma once

#include "DecodedVideo.h"

#include <QImage>
#include <string>

// How far a click may be heard from the time its tick is shown.
inline constexpr long kSyncUs = 5000;

// seconds seconds of 44100 Hz stereo, a click at each whole second from 0.
void WriteClicks(const std::string& path, long seconds);

// How many LED centres of picture (the meter scaled by scale at its top
// left) are far from the colour of the meter frame.
long FarPixels(const QImage& picture, const QImage& meter, int scale);

// Each click k of seconds is heard within kSyncUs of tick0Us + k seconds,
// the time the video shows tick 0 plus the click's own time.
void ExpectClicksHeardInSync(const DecodedVideo& video, long long tick0Us, long seconds);
