// SPDX-License-Identifier: GPL-3.0-or-later
// The private sound server of either kind: it comes up with its null sink
// and sink arguments, dies under a kill, comes back at the same address, and
// leaves nothing behind.
#include "SoundServer.h"

#include "Command.h"
#include "TestName.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace {

bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, comm, state;
  return static_cast<bool>(stat >> id >> comm >> state) && state != "Z" && state != "X";
}

// pactl's answer from the server PULSE_SERVER names, "" when none answers.
std::string DefaultSink() {
  return RunCommand("pactl get-default-sink 2>/dev/null");
}

struct Kind {
  const char* name;
  ServerKind kind;
};

void PrintTo(const Kind& kind, std::ostream* os) {
  *os << kind.name;
}

class PrivateSoundServer : public testing::TestWithParam<Kind> {};

TEST_P(PrivateSoundServer, RestartsAtTheSameAddressAfterAKill) {
  std::filesystem::path dir;
  pid_t first = -1;
  {
    SoundServer server(GetParam().kind);
    dir = server.Dir().Path();
    ASSERT_TRUE(server.Running());
    first = server.Pid();
    const std::string address = server.Address();
    EXPECT_EQ(std::getenv("PULSE_SERVER"), address);
    EXPECT_EQ(DefaultSink(), "e2e\n");

    server.Kill();
    EXPECT_FALSE(server.Running());
    EXPECT_FALSE(Alive(first));
    EXPECT_EQ(DefaultSink(), "");

    server.Start();
    ASSERT_TRUE(server.Running());
    EXPECT_NE(server.Pid(), first);
    EXPECT_EQ(server.Address(), address);
    EXPECT_EQ(std::getenv("PULSE_SERVER"), address);
    EXPECT_EQ(DefaultSink(), "e2e\n");

    // A frozen server is thawed before it is stopped.
    server.Signal(SIGSTOP);
    first = server.Pid();
  }
  EXPECT_FALSE(Alive(first));
  EXPECT_EQ(std::getenv("PULSE_SERVER"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST_P(PrivateSoundServer, SinkArgumentsReachTheSink) {
  SoundServer server(GetParam().kind, "channels=1");
  EXPECT_NE(server.Pactl("list short sinks").find(" 1ch 48000Hz"), std::string::npos)
      << server.Pactl("list short sinks");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrivateSoundServer,
                         testing::Values(Kind{"PulseAudio", ServerKind::PulseAudio},
                                         Kind{"PipeWire", ServerKind::PipeWire}),
                         [](const auto& case_info) { return TestName(case_info.param.name); });

} // namespace
