// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's messages: one line each, controls escaped, and a
// cause found twice at once said once.
#include "ToolkitMessages.h"

#include "StderrCapture.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ToolkitMessages, OneLineEachAndARepeatSaidOnce) {
  SayToolkitMessagesOnce();
  const std::string said = CaptureStderr([] {
    qWarning("The connection broke.");
    qWarning("The connection broke."); // the same cause, found again at once
    qWarning("cannot open %s", "a\nb\tc\r\x1b[31m\x7f.wav");
    qWarning("cannot open %s", "M\xc3\xbcller \xc2\x85\xc2\x9b[2J\\.wav");
    qWarning("The connection broke."); // after another message: said again
  });
  EXPECT_EQ(said, "The connection broke.\n"
                  "cannot open a\\nb\\tc\\r\\x1b[31m\\x7f.wav\n"
                  "cannot open M\xc3\xbcller \\u0085\\u009b[2J\\\\.wav\n"
                  "The connection broke.\n");
}

// Qt's Wayland plugin's notes on events it ignored, which blame the
// compositor, are not said; its other warnings are.
TEST(ToolkitMessages, ANoteBlamingTheCompositorIsNotSaid) {
  SayToolkitMessagesOnce();
  const QLoggingCategory wayland("qt.qpa.wayland");
  const std::string said = CaptureStderr([&wayland] {
    qCWarning(wayland) << "Ignoring unexpected wl_keyboard.leave event."
                          "wl_surface argument does not match the current focus"
                          "This is most likely a compositor bug";
    qCWarning(wayland).noquote() << "A warning of its own.";
    qWarning("This is most likely a compositor bug"); // not the plugin's
  });
  EXPECT_EQ(said, "qt.qpa.wayland: A warning of its own.\n"
                  "This is most likely a compositor bug\n");
}

// As when the connection to the display breaks and two of the toolkit's
// threads find it at once.
TEST(ToolkitMessages, TheSameCauseOnTwoThreadsAtOnceIsOneLine) {
  SayToolkitMessagesOnce();
  for (int round = 0; round < 20; ++round) {
    const std::string said = CaptureStderr([round] {
      const auto say = [round] { qWarning("connection %d lost", round); };
      std::thread first(say), second(say);
      first.join();
      second.join();
    });
    EXPECT_EQ(said, "connection " + std::to_string(round) + " lost\n");
  }
}

} // namespace
