// SPDX-License-Identifier: GPL-3.0-or-later
// Playing one decoded file and answering the FFT request for what is heard.
#include "Channel.h"

#include "DecodeThread.h"
#include "FrameSource.h"
#include "PlaybackStream.h"

#include <algorithm>

// Plays one source by joining a decoder to a server stream through FQueue, and answers FFT
// requests from FHistory. The constructor only sizes the buffers; the decoding thread starts with
// the first Play. Fft asks the server stream which frame is heard and analyses the window ending
// there.
Channel::Channel(std::unique_ptr<FrameSource> source, std::string mediaName, int rate)
    : FSource(std::move(source)), FMediaName(std::move(mediaName)), FRate(rate),
      FQueue(static_cast<std::size_t>(rate) * kQueueMs / 1000),
      FHistory(static_cast<std::size_t>(rate) * kHistorySeconds + Analyser::kSize),
      FWindow(Analyser::kSize) {}

Channel::~Channel() {
  FPlayback.reset();
  FDecoder.reset();
}

bool Channel::Play(PulseConnection& connection, std::string& error) {
  if (FPlayback)
    return true;
  // A decoder left by a failed start is reused, with the frames it has queued.
  if (!FDecoder) {
    FDecoder = std::make_unique<DecodeThread>(*FSource, FQueue);
    FQueue.WaitForFill(static_cast<std::size_t>(FRate) * kPrefillMs / 1000, kPrefillMs);
  }
  auto playback = std::make_unique<PlaybackStream>(connection, FQueue, FHistory, FRate);
  if (!playback->Start(FMediaName, error))
    return false;
  FPlayback = std::move(playback);
  return true;
}

bool Channel::Fft(float* out) {
  if (!FPlayback || FFinished)
    return false;
  const PlaybackStream::Position at = FPlayback->Where();
  const auto window = static_cast<std::int64_t>(Analyser::kSize);
  // With the end at frame 100000, this holds once heard reaches 100000 + kSize, when no frame of
  // the window is real sound.
  if (at.failed || (at.end >= 0 && at.heard - window >= at.end)) {
    std::fill(out, out + Analyser::kBins, 0.0f);
    FFinished = true;
    FPlayback->Cork();
    return true;
  }
  FHistory.CopyWindow(at.heard, FWindow.data(), Analyser::kSize);
  FAnalyser.Magnitudes(FWindow.data(), out);
  return true;
}
