// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding runs ahead of the server on its own thread, so neither the
// caller's thread nor the server's callback ever waits for the decoder.
#include "DecodeThread.h"

#include "FrameQueue.h"
#include "FrameSource.h"

DecodeThread::DecodeThread(FrameSource& source, FrameQueue& queue)
    : FSource(source), FQueue(queue), FBlock(kBlockFrames * FrameQueue::kChannels),
      FThread(&DecodeThread::Run, this) {}

DecodeThread::~DecodeThread() {
  FQueue.Close();
  FThread.join();
}

void DecodeThread::Run() {
  while (FQueue.WaitForRoom(kBlockFrames)) {
    std::size_t frames = FSource.Read(FBlock.data(), kBlockFrames);
    if (frames == 0) {
      FQueue.MarkEnd();
      return;
    }
    FQueue.Push(FBlock.data(), frames);
  }
}
