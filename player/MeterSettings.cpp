// SPDX-License-Identifier: GPL-3.0-or-later
// The window's meter settings.
#include "MeterSettings.h"

#include "Spectrum.h"

// Assigns the window's fixed look field by field without reading old values, so calling it again
// puts a clicked-off ShowPeaks back to 1.
void ApplyMeterSettings(TSpectrum& meter) {
  meter.BackColor = clBlack;
  meter.LowColor = clGreen;
  meter.MidColor = clYellow;
  meter.HighColor = clRed;
  meter.LowLimit = 20;
  meter.HighLimit = 40;
  meter.ShowPeaks = 1;
  meter.PeakFall = 0.5f;
  meter.BarFall = 1.5f;
  meter.BarWidth = 7;
  meter.Step = 5;
  meter.LeftMargin = 5;
}
