// SPDX-License-Identifier: GPL-3.0-or-later
// Playing one decoded file, answering the FFT request for what is heard, and
// playing on when the sound server comes back.
#include "PlayingStream.h"

#include "ChannelMix.h"
#include "DecodeThread.h"
#include "Frame.h"
#include "FrameSource.h"
#include "PulseConnection.h"
#include "PulseStream.h"

#include <algorithm>

namespace {

std::size_t Frames(int rate, int ms) {
  return static_cast<std::size_t>(rate) * static_cast<std::size_t>(ms) / 1000;
}

// Decoded ahead of the server: its whole first request (the target
// buffer), and a refill more, so a request never finds the queue short
// while the decoder keeps up.
constexpr int kQueueMs = PulseStream::kTargetLatencyMs + PulseStream::kRefillMs;
// Frames the server may hold that the listener has not heard yet, at most
// (the target and a refill): kept in the queue after they were handed, to
// be handed again on a server that came back.
constexpr int kUnheardMs = PulseStream::kTargetLatencyMs + PulseStream::kRefillMs;

} // namespace

PlayingStream::PlayingStream(std::unique_ptr<FrameSource> source, std::string mediaName, int rate)
    : FSource(std::move(source)), FMediaName(std::move(mediaName)), FRate(rate),
      FQueue(Frames(rate, kQueueMs), Frames(rate, kUnheardMs)),
      FHistory(static_cast<std::size_t>(rate) * kHistorySeconds + Analyser::kSize),
      FWindow(Analyser::kSize) {}

PlayingStream::~PlayingStream() {
  FServer.reset();
  FDecoder.reset();
}

std::unique_ptr<PulseStream> PlayingStream::NewServerStream() {
  return std::make_unique<PulseStream>(
      *FConnection, FRate, [this](float* out, std::size_t frames) { Feed(out, frames); });
}

bool PlayingStream::Play(PulseConnection& connection, std::string& error) {
  if (FServer)
    return true;
  FConnection = &connection;
  if (!FDecoder) {
    FDecoder = std::make_unique<DecodeThread>(*FSource, FQueue);
    // The server starts playing once its first request is filled. Best
    // effort: a slow decoder only means the first frames are silence.
    static_cast<void>(
        FQueue.WaitForFill(Frames(FRate, PulseStream::kTargetLatencyMs), kPrefillTimeoutMs));
  }
  auto server = NewServerStream();
  if (!server->Start(FMediaName, error))
    return false;
  FServer = std::move(server);
  FHeardMovedAt = std::chrono::steady_clock::now();
  return true;
}

void PlayingStream::Feed(float* out, std::size_t frames) {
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

void PlayingStream::Resume() {
  // The old stream goes first: from here on nothing feeds until the new one
  // asks.
  FServer.reset();
  // What the lost server took but the listener never heard is handed again.
  const std::int64_t unheard = std::max<std::int64_t>(0, FFed - FLastHeard);
  FFed -= static_cast<std::int64_t>(FQueue.Rewind(static_cast<std::size_t>(unheard)));
  FHistory.Rewind(FFed);
  FBase = FFed;
  FServer = NewServerStream();
  FHeardMovedAt = std::chrono::steady_clock::now();
  // Refused at once: Where() says Lost, and the next server is waited for.
  static_cast<void>(FServer->StartNoWait(FMediaName));
}

bool PlayingStream::Fft(float* out) {
  if (!FServer || FFinished)
    return false;
  if (FLost) {
    if (FConnection->Generation() == FServer->Generation())
      return false; // no server yet
    Resume();
    FLost = false;
  }
  const PulseStream::Position at = FServer->Where();
  if (at.state == PulseStream::State::Starting)
    return false; // the meter stays at rest until the new stream runs
  const std::int64_t heard = FBase + at.heard;
  const std::int64_t end = FEnd;
  // The meter sinks to rest: nothing will be heard any more (or not until
  // the server is back), or the whole window lies past the end of the file.
  if (at.state != PulseStream::State::Playing || (end >= 0 && WindowPastEnd(heard, end))) {
    std::fill(out, out + Analyser::kBins, 0.0f);
    if (at.state == PulseStream::State::Lost) {
      FLost = true;
    } else {
      FFinished = true;
      FServer->Cork();
    }
    return true;
  }
  // A server that answers no more (frozen), or whose position stands still
  // (its sink suspended), plays nothing: the listener hears silence, and so
  // does the meter, until the server answers and the position moves again.
  // A frozen server's position would move on for up to its whole latency.
  const auto now = std::chrono::steady_clock::now();
  bool still = false;
  if (heard != FLastHeard) {
    FLastHeard = heard;
    FHeardMovedAt = now;
  } else {
    still = now - FHeardMovedAt > std::chrono::milliseconds(kStillMs);
  }
  if (at.stalled || still) {
    std::fill(out, out + Analyser::kBins, 0.0f);
    return true;
  }
  FHistory.CopyWindow(heard, FWindow.data(), Analyser::kSize);
  FAnalyser.Magnitudes(FWindow.data(), out);
  return true;
}
