// SPDX-License-Identifier: GPL-3.0-or-later
// Playing one decoded file and answering the FFT request for what is heard.
#include "Stream.h"

#include "ChannelMix.h"
#include "DecodeThread.h"
#include "Frame.h"
#include "FrameSource.h"
#include "PulseStream.h"

#include <algorithm>

Stream::Stream(std::unique_ptr<FrameSource> source, std::string mediaName, int rate)
    : FSource(std::move(source)), FMediaName(std::move(mediaName)), FRate(rate),
      FQueue(static_cast<std::size_t>(rate) * kQueueMs / 1000),
      FHistory(static_cast<std::size_t>(rate) * kHistorySeconds + Analyser::kSize),
      FWindow(Analyser::kSize) {}

Stream::~Stream() {
  FServer.reset();
  FDecoder.reset();
}

bool Stream::Play(PulseConnection& connection, std::string& error) {
  if (FServer)
    return true;
  if (!FDecoder) {
    FDecoder = std::make_unique<DecodeThread>(*FSource, FQueue);
    // Best effort: a slow decoder only means the first frames are silence.
    static_cast<void>(
        FQueue.WaitForFill(static_cast<std::size_t>(FRate) * kPrefillMs / 1000, kPrefillMs));
  }
  auto server = std::make_unique<PulseStream>(
      connection, FRate, [this](float* out, std::size_t frames) { Feed(out, frames); });
  if (!server->Start(FMediaName, error))
    return false;
  FServer = std::move(server);
  return true;
}

void Stream::Feed(float* out, std::size_t frames) {
  const std::size_t got = FQueue.Pop(out, frames);
  if (got < frames) {
    std::fill(out + got * kFrameChannels, out + frames * kFrameChannels, 0.0f);
    if (FEnd < 0 && FQueue.Drained())
      FEnd = FFed + static_cast<std::int64_t>(got);
  }
  for (std::size_t done = 0; done < frames;) {
    const std::size_t step = std::min(kMixFrames, frames - done);
    MixToMono(out + done * kFrameChannels, step, kFrameChannels, FMono);
    FHistory.Append(FMono, step);
    done += step;
  }
  FFed += static_cast<std::int64_t>(frames);
}

bool Stream::Fft(float* out) {
  if (!FServer || FFinished)
    return false;
  const PulseStream::Position at = FServer->Where();
  const std::int64_t end = FEnd;
  const auto window = static_cast<std::int64_t>(Analyser::kSize);
  // The meter sinks to rest: the whole window lies past the end of the file,
  // or nothing will be heard any more.
  if (at.failed || (end >= 0 && at.heard - window >= end)) {
    std::fill(out, out + Analyser::kBins, 0.0f);
    FFinished = true;
    FServer->Cork();
    return true;
  }
  FHistory.CopyWindow(at.heard, FWindow.data(), Analyser::kSize);
  FAnalyser.Magnitudes(FWindow.data(), out);
  return true;
}
