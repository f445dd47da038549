// SPDX-License-Identifier: GPL-3.0-or-later
// Chunks of frames handed on in reads of any size.
#include "FileChunks.h"

#include <algorithm>

namespace {

std::size_t FramesOf(const std::vector<float>& samples, int channels) {
  // A fresh chunk has 0 channels, which must not be divided by.
  return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
}

} // namespace

bool FileChunks::Begin() {
  // Frames found here stay in FChunk with FGiven untouched, so the next Read hands them out.
  while (FramesOf(FChunk.Samples, FChunk.Channels) == 0)
    if (!NextChunk(FChunk))
      return false;
  FRate = FChunk.Rate;
  FChannels = FChunk.Channels;
  return FRate > 0 && FChannels > 0;
}

void FileChunks::Drop() {
  FChunk.Samples.clear();
  FGiven = 0;
  FEnded = false;
}

void FileChunks::Land() {
  FEnded = !Begin(); // nothing there: the end
}

std::size_t FileChunks::Read(float* out, std::size_t frames) {
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t held = FramesOf(FChunk.Samples, FChunk.Channels);
    // Also true for an empty chunk (0 == 0), which is thereby skipped.
    if (FGiven == held) {
      FGiven = 0;
      FChunk.Samples.clear();
      if (FEnded || !NextChunk(FChunk)) {
        // Stays set so that NextChunk is not called again after the end, until Drop clears it.
        FEnded = true;
        break;
      }
      continue;
    }
    if (FChunk.Rate != FRate || FChunk.Channels != FChannels) {
      // With 100 stereo frames held and a mono chunk next, Read(500) returns 100, the following
      // call returns 0 with Channels() now 1, and the one after gives the mono frames.
      if (done > 0 || FChunk.Rate <= 0 || FChunk.Channels <= 0)
        break; // a chunk of no format ends the file where it stands
      FRate = FChunk.Rate;
      FChannels = FChunk.Channels;
      return 0;
    }
    const std::size_t n = std::min(frames - done, held - FGiven);
    const auto channels = static_cast<std::size_t>(FChannels);
    std::copy_n(FChunk.Samples.data() + FGiven * channels, n * channels, out + done * channels);
    FGiven += n;
    done += n;
  }
  return done;
}
