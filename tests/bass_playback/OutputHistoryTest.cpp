// SPDX-License-Identifier: GPL-3.0-or-later
// The history's window by absolute position, around its wrap point.
#include "OutputHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

// Position p holds p + 1, so a 0 in a window means "silence".
std::unique_ptr<OutputHistory> HistoryOf(std::size_t capacity, int written) {
  auto history = std::make_unique<OutputHistory>(capacity);
  std::vector<float> samples(static_cast<std::size_t>(written));
  std::iota(samples.begin(), samples.end(), 1.0f);
  history->Append(samples.data(), 5); // two appends: the ring wraps between them
  history->Append(samples.data() + 5, samples.size() - 5);
  return history;
}

struct WindowCase {
  std::int64_t end;
  std::vector<float> expected;
};

} // namespace

TEST(OutputHistory, WindowReadsSilenceWhereNothingIsKept) {
  // Capacity 8, 12 frames written: positions 4..11 are kept.
  const auto history = HistoryOf(8, 12);
  const WindowCase cases[] = {
      {12, {9, 10, 11, 12}}, // the newest frames
      {14, {11, 12, 0, 0}},  // runs past what was written
      {6, {0, 0, 5, 6}},     // partly overwritten
      {20, {0, 0, 0, 0}},    // wholly in the future
      {-5, {0, 0, 0, 0}},    // wholly before the start
  };
  for (const WindowCase& c : cases) {
    std::vector<float> out(c.expected.size(), -1.0f);
    history->CopyWindow(c.end, out.data(), out.size());
    EXPECT_EQ(out, c.expected) << "window ending at " << c.end;
  }
  const auto young = HistoryOf(8, 6);
  for (const WindowCase& c : {WindowCase{3, {0, 1, 2, 3}}, WindowCase{7, {4, 5, 6, 0}}}) {
    std::vector<float> out(c.expected.size(), -1.0f);
    young->CopyWindow(c.end, out.data(), out.size());
    EXPECT_EQ(out, c.expected) << "young history, window ending at " << c.end;
  }
  std::vector<float> full(8);
  history->CopyWindow(12, full.data(), full.size());
  EXPECT_EQ(full, (std::vector<float>{5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(history->Written(), 12);
}

TEST(OutputHistory, AppendLongerThanCapacityKeepsTheNewest) {
  const auto history = HistoryOf(4, 25);
  std::vector<float> out(4);
  history->CopyWindow(25, out.data(), out.size());
  EXPECT_EQ(out, (std::vector<float>{22, 23, 24, 25}));
  EXPECT_EQ(history->Written(), 25);
}

TEST(OutputHistory, RewindForgetsWhatWasNotHeardButNeverWhatIsGone) {
  const auto history = HistoryOf(8, 12); // positions 4..11 kept
  history->Rewind(10);
  EXPECT_EQ(history->Written(), 10);
  std::vector<float> out(4, -1.0f);
  history->CopyWindow(12, out.data(), out.size());
  EXPECT_EQ(out, (std::vector<float>{9, 10, 0, 0}));
  history->Rewind(2); // positions before 4 are gone: no rewinding into them
  EXPECT_EQ(history->Written(), 4);
  const float again[] = {-5, -6};
  history->Append(again, 2);
  history->CopyWindow(6, out.data(), out.size());
  EXPECT_EQ(out, (std::vector<float>{0, 0, -5, -6})) << "the ring's old 2 and 3 stay gone";
  history->Rewind(20);
  EXPECT_EQ(history->Written(), 6) << "nothing is made up past what was written";
}
