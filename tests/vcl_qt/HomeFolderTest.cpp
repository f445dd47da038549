// SPDX-License-Identifier: GPL-3.0-or-later
// Which home folders the program may write in, and where the libraries'
// per-user folders point when it may not. (A read-only HOME, which root can
// only be given by a mount, is tried end to end.)
#include "HomeFolder.h"

#include "Scratch.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Sets a variable (or unsets it, for nullopt) for one scope.
class EnvScope {
public:
  EnvScope(const char* name, std::optional<std::string> value) : FName(name) {
    if (const char* was = std::getenv(name))
      FWas = was;
    Set(value);
  }
  ~EnvScope() { Set(FWas); }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

private:
  void Set(const std::optional<std::string>& value) {
    if (value)
      setenv(FName, value->c_str(), 1);
    else
      unsetenv(FName);
  }
  const char* FName;
  std::optional<std::string> FWas;
};

TEST(HomeFolder, UsableOnlyAsAnExistingFolderByAnAbsolutePath) {
  const ScratchDir scratch;
  std::ofstream(scratch.File("file")) << "not a folder";
  const struct {
    std::optional<std::string> home;
    bool usable;
  } table[] = {
      {scratch.Path().string(), true},
      {std::nullopt, false},
      {"", false},
      {"relative/home", false},
      {scratch.File("missing"), false},
      {scratch.File("file"), false},
  };
  for (const auto& row : table) {
    const EnvScope home("HOME", row.home);
    EXPECT_EQ(HomeIsUsable(), row.usable) << "HOME=" << row.home.value_or("(unset)");
  }
}

TEST(HomeFolder, UnusableHomeSendsOnlyTheUnsetFoldersNowhere) {
  const ScratchDir scratch;
  const EnvScope home("HOME", std::nullopt);
  const EnvScope config("XDG_CONFIG_HOME", scratch.Path().string());
  const EnvScope data("XDG_DATA_HOME", std::nullopt);
  const EnvScope cache("XDG_CACHE_HOME", std::nullopt);
  const EnvScope state("XDG_STATE_HOME", std::nullopt);
  const EnvScope pulseLog("PULSE_LOG_SYSLOG", std::nullopt);
  KeepFilesOffDiskWithoutHome();
  EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), scratch.Path().string()) << "the user's own";
  for (const char* folder : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    const char* value = std::getenv(folder);
    ASSERT_NE(value, nullptr) << folder;
    // Nothing can be made under it.
    const std::string below = std::string(value) + "/spectrum";
    EXPECT_NE(mkdir(below.c_str(), 0700), 0) << folder << "=" << value;
  }
  EXPECT_NE(std::getenv("PULSE_LOG_SYSLOG"), nullptr);
}

TEST(HomeFolder, UsableHomeChangesNothing) {
  const ScratchDir scratch;
  const EnvScope home("HOME", scratch.Path().string());
  const EnvScope data("XDG_DATA_HOME", std::nullopt);
  const EnvScope pulseLog("PULSE_LOG_SYSLOG", std::nullopt);
  KeepFilesOffDiskWithoutHome();
  EXPECT_EQ(std::getenv("XDG_DATA_HOME"), nullptr);
  EXPECT_EQ(std::getenv("PULSE_LOG_SYSLOG"), nullptr);
}

} // namespace
