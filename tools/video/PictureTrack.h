// SPDX-License-Identifier: GPL-3.0-or-later
// The picture stream of a video, encoded on worker threads. The tick loop
// hands over each tick's meter picture (the meter's own small raster, its
// state already drawn); each worker composes it on the canvas, converts it
// and encodes it. With segments, the stream is cut in runs of whole GOPs,
// each starting with a key frame: worker w encodes segments w, w + n,
// w + 2n... on an encoder of its own, and the packets are written in the
// stream's order with continuous times. Memory is bounded by design: the
// meter pictures not yet encoded are held in a ring of n segments, so the
// tick loop waits once it is that far ahead; the canvases in flight are one
// per worker.
#pragma once

#include "MeterPicture.h"
#include "Raster.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// How a picture stream is encoded.
struct PicturePlan {
  int Encoders = 1;          // workers, each with an encoder of its own
  int ThreadsPerEncoder = 1; // the threads each encoder runs on
  // Pictures in a segment, a multiple of the GOP; 0: one segment, the whole
  // stream, on one encoder.
  int SegmentPictures = 0;
  int ConvertThreads = 1;          // each worker's threads converting its pictures
  const char* Encoder = "picture"; // libavcodec's name of the encoder, to say it cannot start
};

class PictureTrack {
public:
  // Starts an encoder on threads threads; 0 or libavcodec's error code, with
  // codec set to free even on failure.
  using Open = std::function<int(int threads, AVCodecContext*& codec)>;
  // Writes one packet (times in the codec's time base, those of the whole
  // stream); 0 or libavformat's error code. Called by one worker at a time,
  // in the stream's order.
  using Write = std::function<int(AVPacket* packet)>;

  // Starts plan's encoders and workers, each composing on a copy of
  // picture. Null, with error set to one sentence, on failure.
  [[nodiscard]] static std::unique_ptr<PictureTrack> Create(const MeterPicture& picture,
                                                            const PicturePlan& plan,
                                                            const Open& open, Write write,
                                                            std::string& error);
  // Stops the workers, dropping what they had not written.
  ~PictureTrack();
  PictureTrack(const PictureTrack&) = delete;
  PictureTrack& operator=(const PictureTrack&) = delete;

  // The first encoder, whose parameters the stream states (all are alike).
  const AVCodecContext* Codec() const;

  // The next picture shows meter, copies times over, each 1 / frame rate
  // after the one before. Waits while the workers are a ring behind. 0, or
  // the first error a worker met.
  int Add(const Raster& meter, int copies = 1);
  // After the last Add: flushes the encoders and writes what is left. 0 or
  // the first error.
  int Finish();

private:
  struct Worker;
  PictureTrack(const PicturePlan& plan, Write write);
  void Run(Worker& worker);
  int Convert(Worker& worker, int meterHeight);
  int Encode(Worker& worker, AVFrame* frame);
  int Route(Worker& worker, AVPacket* packet);
  int Put(AVPacket* packet);
  int WriteReady();
  long SegmentOf(long picture) const;
  long SegmentSize(long segment);
  void Stop(int error);

  PicturePlan FPlan;
  Write FWrite;
  std::vector<std::unique_ptr<Worker>> FWorkers;

  // Threading: the tick loop writes FRing's slot of picture FAdded and then,
  // under FLock, counts it in FAdded; a worker reads the slots of the
  // pictures counted and moves its Next (under FLock) past the pictures it
  // has sent, which frees their slots. FEnded and FError also under FLock;
  // FChanged wakes both sides.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<Raster> FRing;
  long FAdded = 0;
  bool FEnded = false;
  int FError = 0;

  // The packets in the stream's order: those of the segment next in turn
  // are written as they come, those of later segments wait here. Guarded by
  // FOrderLock, which is taken before FLock where both are held.
  std::mutex FOrderLock;
  std::map<long, std::vector<AVPacket*>> FWaiting;
  long FNextSegment = 0;
  long FWrittenOfNext = 0;
  long long FNextDts = 0;
  bool FStarted = false; // FNextDts is known: the first packet is written
};
