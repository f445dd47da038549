// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers: a scratch folder, sound files written through libsndfile at
// run time, reading a FrameSource to the end, and the amplitude of a tone.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class FrameSource;

// A fresh folder under the system's temp dir, removed with its content.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string File(const std::string& name) const { return (FPath / name).string(); }
  const std::filesystem::path& Path() const { return FPath; }

private:
  std::filesystem::path FPath;
};

struct SoundSpec {
  int Format = 0;   // libsndfile major | subtype
  int Rate = 44100; // Hz
  int Channels = 2;
  int BitrateMode = -1; // SF_BITRATE_MODE_*, or -1 for the library's default
};

// sample(frame, channel) -> value. Fails the test (and returns false) when
// libsndfile cannot write the file.
bool WriteSound(const std::string& path, const SoundSpec& format, long frames,
                const std::function<float(long, int)>& sample);

// Channel c of the test tones: 440 Hz + c x 220 Hz, amplitude kToneAmplitude.
inline constexpr double kToneAmplitude = 0.5;
double ToneHz(int channel);
float Tone(long frame, int channel, int rate);

// Every frame the source gives, interleaved stereo.
std::vector<float> ReadAll(FrameSource& source);

// Amplitude of the sine at hz in side (0 left, 1 right) of stereo frames at
// rate, measured over [first, first + count) frames.
double ToneAmplitude(const std::vector<float>& stereo, int side, double hz, int rate, long first,
                     long count);

std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// Everything written to file descriptor 2 while body runs.
std::string CaptureStderr(const std::function<void()>& body);
