// SPDX-License-Identifier: GPL-3.0-or-later
// The older names of the shared test support (tests/support), kept only
// until the server-loss and hostile-output tests include it directly.
#pragma once

#include "HostileFiles.h"
#include "Monitor.h"
#include "Scratch.h"
#include "SoundServer.h"
#include "StderrCapture.h"
#include "Watchdog.h"

#include <filesystem>

namespace fs = std::filesystem;

using TempDir = ScratchDir;

// A PulseAudio server whose null sink takes 32-bit float samples, so a
// sample beyond full scale reaches the monitor unclipped.
class PrivateServer : public SoundServer {
public:
  PrivateServer() : SoundServer(ServerKind::PulseAudio, "norewinds=1 format=float32le") {}
};
