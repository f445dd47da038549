// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: arbitrary level sequences and ShowPeaks changes through the
// meter. Every frame must reach the target whole and hold only the meter's
// colours; with the window's settings nothing may be drawn outside the band
// columns.
//
// Input: one mode byte, then (mode bit 0 set) a geometry record, then frame
// records of one control byte and one float per band.
#include "MeterSettings.h"
#include "Spectrum.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;

  bool Has(std::size_t n) const { return size >= n; }
  std::uint8_t Byte() {
    if (!size)
      return 0;
    --size;
    return *data++;
  }
  float Float() {
    float f = 0;
    if (size >= sizeof f) {
      std::memcpy(&f, data, sizeof f);
      data += sizeof f;
      size -= sizeof f;
    }
    return f;
  }
};

void Check(bool ok) {
  if (!ok)
    std::abort();
}

constexpr int kMaxFrames = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  const std::uint8_t mode = in.Byte();
  const bool window = !(mode & 1);

  int width = kMeterWidth, height = kMeterHeight, bands = 16;
  if (!window) {
    width = in.Byte() - 16; // -16..239
    height = in.Byte() - 16;
    bands = static_cast<std::int8_t>(in.Byte()) / 2; // -64..63
  }
  TSpectrum meter(width, height, bands);
  ApplyMeterSettings(meter);
  if (!window) {
    meter.BarWidth = static_cast<std::int8_t>(in.Byte());
    meter.Step = static_cast<std::int8_t>(in.Byte());
    meter.LeftMargin = static_cast<std::int8_t>(in.Byte());
    meter.LowLimit = static_cast<std::int8_t>(in.Byte());
    meter.HighLimit = static_cast<std::int8_t>(in.Byte());
    meter.PeakFall = in.Byte() / 16.0f;
    meter.BarFall = in.Byte() / 16.0f;
  }

  Raster target(width, height);
  const int count = bands > 0 ? bands : 0;
  std::vector<float> levels(static_cast<std::size_t>(count) + 4);
  for (int frame = 0; frame < kMaxFrames && in.Has(1); ++frame) {
    const std::uint8_t control = in.Byte();
    if (control & 1) // a click
      meter.ShowPeaks = meter.ShowPeaks == 1 ? 0 : 1;
    if (control & 2) // any value, as a careless owner might write
      meter.ShowPeaks = control >> 2;
    for (float& v : levels)
      v = in.Float();
    // Bit 7: fewer levels than bands, or more.
    const std::size_t passed = control & 0x80 ? static_cast<std::size_t>(count) / 2 : levels.size();
    meter.Draw(&target, std::span<const float>(levels.data(), passed));

    const Raster& buffer = meter.Buffer();
    Check(buffer.Width() == target.Width() && buffer.Height() == target.Height());
    const auto a = buffer.Pixels(), b = target.Pixels();
    Check(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    for (TColor c : a)
      Check(c == clBlack || c == clGreen || c == clYellow || c == clRed);
    if (window) {
      // Band i owns columns 5 + 10 i .. 11 + 10 i; the rest stays background.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const bool inBand = x >= 5 && (x - 5) % 10 < 7 && (x - 5) / 10 < 16;
          Check(inBand || buffer.Pixel(x, y) == clBlack);
        }
    }
  }
  return 0;
}
