// SPDX-License-Identifier: GPL-3.0-or-later
// The library's streams by handle. Handles count up from 1 for the life of
// the process, so a handle released by BASS_Free never names a later stream.
#pragma once

#include "Bass.h"

#include <map>
#include <memory>

class PlayingStream;

class StreamRegistry {
public:
  StreamRegistry();
  ~StreamRegistry();
  StreamRegistry(const StreamRegistry&) = delete;
  StreamRegistry& operator=(const StreamRegistry&) = delete;

  HSTREAM Add(std::unique_ptr<PlayingStream> stream);
  // Null for 0 and for handles not (or no longer) held.
  [[nodiscard]] PlayingStream* Find(HSTREAM handle) const;
  // Releases the stream; false when the handle names none.
  bool Remove(HSTREAM handle);

private:
  std::map<HSTREAM, std::unique_ptr<PlayingStream>> FStreams;
};
