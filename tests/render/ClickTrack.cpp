// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClickTrack.h"

#include "EncodedSound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

// Writes a test sound with one short burst per second and checks a decoded video against it: when
// each burst is first loud, and how many sampled points of a picture differ from the meter. Writer
// and search share the amplitude, so the loudness threshold follows the burst's level.
constexpr int kRate = 44100;
constexpr double kClickHz = 30.0 * 44100.0 / 2048.0;
constexpr long kClickFrames = 441; // 10 ms
constexpr double kClickAmplitude = 0.5;

// The first sample from index on whose size passes half the click's.
long FirstLoud(const std::vector<float>& samples, long from) {
  for (long i = std::max(from, 0L); i < static_cast<long>(samples.size()); ++i)
    if (std::fabs(samples[static_cast<std::size_t>(i)]) > kClickAmplitude / 2)
      return i;
  return -1;
}

} // namespace

void WriteClicks(const std::string& path, long seconds) {
  // Frame 44100 gives at = 0 and the full 0.5 at once; frame 44541 gives at = 441 and silence.
  WriteSound(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2}, seconds * kRate, [](long i, int) {
    const long at = i % kRate;
    return at < kClickFrames
               ? static_cast<float>(kClickAmplitude * std::cos(2 * M_PI * kClickHz * at / kRate))
               : 0.0f;
  });
}

long FarPixels(const QImage& picture, const QImage& meter, int scale) {
  long far = 0;
  for (int y = 0; y < meter.height(); ++y)
    for (int x = 0; x < meter.width(); ++x) {
      // At scale 4, meter pixel (1, 0) is read at (6, 2), the middle of its block, where lossy
      // coding blends less than at the edges.
      const QRgb a = picture.pixel(x * scale + scale / 2, y * scale + scale / 2);
      const QRgb b = meter.pixel(x, y);
      far += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                       std::abs(qBlue(a) - qBlue(b))}) > 80;
    }
  return far;
}

void ExpectClicksHeardInSync(const DecodedVideo& video, long long tick0Us, long seconds) {
  for (long k = 0; k < seconds; ++k) {
    SCOPED_TRACE(testing::Message() << "click " << k);
    const long long expectedUs = tick0Us + k * 1000000LL;
    // From a little before: a click heard early is found too.
    const long from =
        static_cast<long>((expectedUs - 30000 - video.FirstSoundUs) * video.SampleRate / 1000000);
    // With tick 0 at 40000 us, sound from 0 and 48000 Hz, click 0 is sought from sample 480. A
    // missing click finds the next one, about a second late, and fails the tolerance; -1 comes
    // only when nothing loud is left.
    const long at = FirstLoud(video.Left, from);
    ASSERT_GE(at, 0) << "not heard";
    const long long heardUs =
        video.FirstSoundUs + static_cast<long long>(at) * 1000000 / video.SampleRate;
    EXPECT_NEAR(static_cast<double>(heardUs), static_cast<double>(expectedUs), kSyncUs);
  }
}
