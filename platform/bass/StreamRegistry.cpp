// SPDX-License-Identifier: GPL-3.0-or-later
// Handle bookkeeping for the library's streams.
#include "StreamRegistry.h"

#include "PlayingStream.h"

namespace {
HSTREAM gLastHandle = 0; // only touched from the one thread that calls the library
}

StreamRegistry::StreamRegistry() = default;
StreamRegistry::~StreamRegistry() = default;

HSTREAM StreamRegistry::Add(std::unique_ptr<PlayingStream> stream) {
  do
    ++gLastHandle;
  while (gLastHandle == 0 || FStreams.count(gLastHandle) != 0);
  FStreams.emplace(gLastHandle, std::move(stream));
  return gLastHandle;
}

PlayingStream* StreamRegistry::Find(HSTREAM handle) const {
  auto found = FStreams.find(handle);
  return found == FStreams.end() ? nullptr : found->second.get();
}

bool StreamRegistry::Remove(HSTREAM handle) {
  return FStreams.erase(handle) != 0;
}
