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
#include "TickMoment.h"

#include <algorithm>

namespace {

std::size_t Frames(int rate, int ms) {
  return static_cast<std::size_t>(rate) * static_cast<std::size_t>(ms) / 1000;
}

// The decoder, once the queue is full, sleeps until this much room has
// been made: it wakes once a second, not at each of the server's requests.
constexpr int kDecodeBatchMs = PulseStream::kTargetLatencyMs;
// Decoded ahead of the server: a batch, and three refills more that stay
// queued when the decoder wakes and cover the requests that come while it
// decodes; at least the server's whole first request (the target buffer)
// and a refill, so a request never finds the queue short while the decoder
// keeps up.
constexpr int kQueueMs = kDecodeBatchMs + 3 * PulseStream::kRefillMs;
static_assert(kQueueMs >= PulseStream::kTargetLatencyMs + PulseStream::kRefillMs);
// Frames the server may hold that the listener has not heard yet, at most
// (the target and a refill): kept in the queue after they were handed, to
// be handed again on a server that came back.
constexpr int kUnheardMs = PulseStream::kTargetLatencyMs + PulseStream::kRefillMs;

} // namespace

PlayingStream::PlayingStream(std::unique_ptr<FrameSource> source, std::string mediaName, int rate)
    : FSource(std::move(source)), FMediaName(std::move(mediaName)), FTags(FSource->Tags()),
      FRate(rate), FQueue(Frames(rate, kQueueMs), Frames(rate, kUnheardMs)),
      FHistory(static_cast<std::size_t>(rate) * kHistorySeconds + Analyser::kSize),
      FWindow(Analyser::kSize), FLead(Analyser::kSize * kFrameChannels) {}

PlayingStream::~PlayingStream() {
  FServer.reset();
  FDecoder.reset();
}

std::unique_ptr<PulseStream> PlayingStream::NewServerStream() {
  auto stream = std::make_unique<PulseStream>(
      *FConnection, FRate, [this](float* out, std::size_t frames) { Feed(out, frames); });
  if (FPaused)
    stream->SetCorked(true);
  return stream;
}

void PlayingStream::StartDecoding() {
  FDecoder = std::make_unique<DecodeThread>(*FSource, FQueue, FMediaName, FToldDamage,
                                            Frames(FRate, kDecodeBatchMs));
  // The server starts playing once its first request is filled. Best
  // effort: a slow decoder only means the first frames are silence.
  static_cast<void>(
      FQueue.WaitForFill(Frames(FRate, PulseStream::kTargetLatencyMs), kPrefillTimeoutMs));
}

bool PlayingStream::Play(PulseConnection& connection, std::string& error) {
  if (FServer)
    return true;
  FConnection = &connection;
  if (!FDecoder)
    StartDecoding();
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
  KeepInHistory(out, frames);
  FFed += static_cast<std::int64_t>(frames);
}

void PlayingStream::KeepInHistory(const float* frames, std::size_t count) {
  for (std::size_t done = 0; done < count;) {
    const std::size_t step = std::min(kMixFrames, count - done);
    MixToMono(frames + done * kFrameChannels, step, kFrameChannels, FMono);
    FHistory.Append(FMono, step);
    done += step;
  }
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
  if (FPaused && at.state == PulseStream::State::Playing) {
    std::fill(out, out + Analyser::kBins, 0.0f); // nothing is heard
    return true;
  }
  // A tick handed on late asks for the window heard at its own moment
  // (TickMoment.h): as far back from the frame heard now as the moment lies
  // behind now, and never before the frame the last call found, so a
  // position that stood still (a suspended sink) stands still for it too.
  const auto moment = TickMoment::Now();
  std::int64_t heard = FBase + at.heard;
  if (const auto lag = TickMoment::Lag(); lag > std::chrono::steady_clock::duration::zero()) {
    const auto late = std::chrono::duration_cast<std::chrono::microseconds>(lag).count() *
                      static_cast<std::int64_t>(FRate) / 1000000;
    heard = std::max(FLastHeard, heard - late);
  }
  const std::int64_t end = FEnd;
  // The meter sinks to rest: nothing will be heard any more (or not until
  // the server is back), or the whole window lies past the end of the file.
  if (at.state != PulseStream::State::Playing || (end >= 0 && WindowPastEnd(heard, end))) {
    std::fill(out, out + Analyser::kBins, 0.0f);
    if (at.state == PulseStream::State::Lost) {
      FLost = true;
    } else {
      FFinished = true;
      FServer->SetCorked(true);
    }
    return true;
  }
  // A server that answers no more (frozen), or whose position stands still
  // (its sink suspended), plays nothing: the listener hears silence, and so
  // does the meter, until the server answers and the position moves again.
  // A frozen server's position would move on for up to its whole latency.
  bool still = false;
  if (heard != FLastHeard) {
    FLastHeard = heard;
    FHeardMovedAt = moment;
  } else {
    still = moment - FHeardMovedAt > std::chrono::milliseconds(kStillMs);
  }
  if (at.stalled || still) {
    std::fill(out, out + Analyser::kBins, 0.0f);
    return true;
  }
  FHistory.CopyWindow(heard, FWindow.data(), Analyser::kSize);
  FAnalyser.Magnitudes(FWindow.data(), out);
  return true;
}

bool PlayingStream::SetPaused(bool paused) {
  if (!FServer || FFinished)
    return false;
  if (FPaused != paused) {
    FPaused = paused;
    FPausedAt = -1;
    FServer->SetCorked(paused);
    // The position stood still while paused; it is not a suspended sink.
    FHeardMovedAt = std::chrono::steady_clock::now();
  }
  return true;
}

bool PlayingStream::Seek(std::int64_t frame, std::string& error) {
  if (!FServer) {
    error = "it is not playing";
    return false;
  }
  const std::int64_t length = FSource->Length();
  frame = std::max<std::int64_t>(0, length >= 0 ? std::min(frame, length) : frame);
  // Nothing feeds and nothing decodes from here until the new stream asks.
  FServer.reset();
  FDecoder.reset();
  FQueue.Reset();
  // The window the meter reads ends where the listener is: the frames of the
  // file just before the new place, never what was heard before the seek.
  const std::int64_t lead = std::min<std::int64_t>(frame, Analyser::kSize);
  FHistory.Restart(frame - lead);
  if (FSource->Seek(frame - lead)) {
    KeepInHistory(FLead.data(), FSource->Read(FLead.data(), static_cast<std::size_t>(lead)));
  }
  FFed = FHistory.Written(); // frame, or the end when the file was shorter
  FEnd = -1;
  FBase = FLastHeard = FFed;
  FFinished = FLost = false;
  FPausedAt = FPaused ? FFed : -1;
  StartDecoding();
  FServer = NewServerStream();
  FHeardMovedAt = std::chrono::steady_clock::now();
  return FServer->Start(FMediaName, error);
}

std::int64_t PlayingStream::Position() {
  if (!FServer)
    return 0;
  const std::int64_t end = FEnd;
  if (FFinished)
    return end >= 0 ? end : FLastHeard;
  if (FPaused && FPausedAt >= 0)
    return FPausedAt;
  const PulseStream::Position at = FServer->Where();
  if (at.state != PulseStream::State::Playing)
    return FLastHeard;
  std::int64_t heard = std::max<std::int64_t>(0, FBase + at.heard);
  const std::int64_t last = end >= 0 ? end : FSource->Length();
  return last >= 0 ? std::min(heard, last) : heard;
}

std::int64_t PlayingStream::Length() const {
  return FSource->Length();
}

PlayingStream::Activity PlayingStream::State() {
  if (!FServer || FFinished)
    return Activity::Stopped;
  if (FPaused)
    return Activity::Paused;
  const std::int64_t end = FEnd;
  return end >= 0 && Position() >= end ? Activity::Stopped : Activity::Playing;
}
