// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding runs ahead of the server on its own thread, so neither the
// caller's thread nor the server's callback ever waits for the decoder.
#include "DecodeThread.h"

#include "SayFailure.h"

#include "Frame.h"
#include "FrameQueue.h"
#include "FrameSource.h"

#include <utility>

#include <pthread.h>
#include <sched.h>

DecodeThread::DecodeThread(FrameSource& source, FrameQueue& queue, std::string name,
                           bool& toldDamage, std::size_t batchFrames)
    : FSource(source), FQueue(queue), FName(std::move(name)), FToldDamage(toldDamage),
      FBatchFrames(batchFrames), FBlock(kBlockFrames * kFrameChannels),
      FThread(&DecodeThread::Run, this) {}

DecodeThread::~DecodeThread() {
  FQueue.Close();
  FThread.join();
}

void DecodeThread::Run() {
  // Batch scheduling: woken for room, the decoder does not preempt the
  // thread that made it (the server's callback) or the window's; it runs
  // ahead by far more than it needs for that.
  const sched_param normal{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
  while (FQueue.WaitForRoom(kBlockFrames, FBatchFrames)) {
    const std::size_t frames = FSource.Read(FBlock.data(), kBlockFrames);
    if (!FToldDamage && FSource.SkippedDamage()) {
      FToldDamage = true;
      SayFailure(FName + ": " + FrameSource::kSkippedDamageNote);
    }
    if (frames == 0) {
      FQueue.MarkEnd();
      return;
    }
    // A rewind between the wait and the push can leave less room than a block.
    for (std::size_t done = FQueue.Push(FBlock.data(), frames); done < frames;) {
      if (!FQueue.WaitForRoom(frames - done))
        return;
      done += FQueue.Push(FBlock.data() + done * kFrameChannels, frames - done);
    }
  }
}
