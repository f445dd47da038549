// SPDX-License-Identifier: GPL-3.0-or-later
// Handle bookkeeping for the library's streams.
#include "StreamRegistry.h"

#include "Channel.h"

namespace {
HSTREAM gLastHandle = 0; // only touched from the one thread that calls the library
}

StreamRegistry::StreamRegistry() = default;
StreamRegistry::~StreamRegistry() = default;

HSTREAM StreamRegistry::Add(std::unique_ptr<Channel> channel) {
  do
    ++gLastHandle;
  while (gLastHandle == 0 || FChannels.count(gLastHandle) != 0);
  FChannels.emplace(gLastHandle, std::move(channel));
  return gLastHandle;
}

Channel* StreamRegistry::Find(HSTREAM handle) const {
  auto found = FChannels.find(handle);
  return found == FChannels.end() ? nullptr : found->second.get();
}

void StreamRegistry::Clear() {
  FChannels.clear();
}
