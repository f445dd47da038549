// SPDX-License-Identifier: GPL-3.0-or-later
// One stream of the audio library: a decoded file, the thread that decodes it
// ahead, its stream on the server, the history of what it handed over, and
// the analyser that answers the FFT request from that history.
#pragma once

#include "Analyser.h"
#include "FrameQueue.h"
#include "OutputHistory.h"

#include <memory>
#include <string>
#include <vector>

class DecodeThread;
class FrameSource;
class PlaybackStream;
class PulseConnection;

class Channel {
public:
  static constexpr int kQueueMs = 500;      // decoded ahead of the server
  static constexpr int kPrefillMs = 200;    // decoded before the stream starts
  static constexpr int kHistorySeconds = 4; // kept beyond the FFT window, for the server's latency

  // mediaName is what the desktop's mixer shows for the stream.
  Channel(std::unique_ptr<FrameSource> source, std::string mediaName, int rate);
  // Stops the server's stream first, then the decoder.
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Starts playing from the start; true at once when already playing.
  bool Play(PulseConnection& connection, std::string& error);
  // Writes Analyser::kBins magnitudes of the Analyser::kSize frames that end
  // at the frame heard now. Once the whole window lies past the end (or the
  // stream broke) writes zeros one last time; false from then on, and when
  // never played.
  bool Fft(float* out);

  const std::string& MediaName() const { return FMediaName; }
  // Null until played.
  PlaybackStream* Playback() const { return FPlayback.get(); }

private:
  std::unique_ptr<FrameSource> FSource;
  const std::string FMediaName;
  const int FRate; // Hz
  FrameQueue FQueue;
  OutputHistory FHistory;
  Analyser FAnalyser;
  std::vector<float> FWindow; // Analyser::kSize mono frames
  bool FFinished = false;
  std::unique_ptr<DecodeThread> FDecoder;
  std::unique_ptr<PlaybackStream> FPlayback; // last: it goes first
};
