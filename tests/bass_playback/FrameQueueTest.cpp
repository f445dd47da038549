// SPDX-License-Identifier: GPL-3.0-or-later
// The decode queue's ring around its wrap point, and its rewind.
#include "FrameQueue.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FrameQueue, KeepsOrderAcrossTheWrapAndDrainsAfterTheEnd) {
  FrameQueue queue(4);
  const float first[] = {1, -1, 2, -2, 3, -3};
  const float second[] = {4, -4, 5, -5, 6, -6, 7, -7};
  EXPECT_EQ(queue.Push(first, 3), 3u);
  float out[8] = {};
  EXPECT_EQ(queue.Pop(out, 2), 2u);
  EXPECT_EQ(queue.Push(second, 4), 3u); // only 3 of 4 frames are free
  queue.MarkEnd();
  EXPECT_FALSE(queue.Drained());
  EXPECT_EQ(queue.Pop(out, 8), 4u);
  EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{3, -3, 4, -4, 5, -5, 6, -6}));
  EXPECT_TRUE(queue.Drained());
  queue.Close();
  EXPECT_FALSE(queue.WaitForRoom(1));
}

TEST(FrameQueue, RewindHandsThePoppedFramesAgainAsFarAsTheyAreKept) {
  FrameQueue queue(2, 3); // two frames ahead, at least three popped ones kept
  const float in[] = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
  float out[10] = {};
  for (int i = 0; i < 5; ++i) { // push one, pop one: the ring wraps
    EXPECT_EQ(queue.Push(in + 2 * i, 1), 1u);
    EXPECT_EQ(queue.Pop(out, 1), 1u);
  }
  EXPECT_EQ(queue.Push(in, 2), 2u) << "the ahead part is free again";
  EXPECT_EQ(queue.Rewind(4), 3u) << "the two new frames overwrote the oldest popped ones";
  EXPECT_EQ(queue.Push(in, 1), 0u) << "a rewind leaves no room ahead";
  EXPECT_EQ(queue.Pop(out, 10), 5u);
  EXPECT_EQ(std::vector<float>(out, out + 10),
            (std::vector<float>{3, -3, 4, -4, 5, -5, 1, -1, 2, -2}));
  EXPECT_EQ(queue.Rewind(1), 1u);
  EXPECT_EQ(queue.Pop(out, 10), 1u);
  EXPECT_EQ(out[0], 2);
}
