// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: plays the chosen file and shows its live meter.
#pragma once

#include "BandLevels.h"
#include "Bass.h"
#include "Form.h"
#include "OpenDialog.h"
#include "PaintBox.h"
#include "Spectrum.h"
#include "Timer.h"

#include <memory>
#include <string>

class TForm1 : public TForm {
  Q_OBJECT
  // Filled from the form description (Unit1.json).
  Q_PROPERTY(TPaintBox* PaintBox1 MEMBER PaintBox1)
  Q_PROPERTY(TTimer* Timer1 MEMBER Timer1)
  Q_PROPERTY(TOpenDialog* OpenDialog1 MEMBER OpenDialog1)

public:
  TPaintBox* PaintBox1 = nullptr;
  TTimer* Timer1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;

  Q_INVOKABLE void FormCreate();
  Q_INVOKABLE void FormDestroy();
  Q_INVOKABLE void Timer1Timer();
  Q_INVOKABLE void PaintBox1Click();
  Q_INVOKABLE void GetData();
};

// Module data, alive for the whole run.
extern TForm1* Form1;
extern std::string FileFromCommandLine;  // its bytes as given; empty: ask in the dialog
extern HSTREAM Stream;                   // the playing stream; 0 when none
extern std::unique_ptr<TSpectrum> Meter; // created by FormCreate, kept to the end
extern float FFTData[kFftBinCount];      // FFT magnitudes from the audio library
extern float BandLevels[kBandCount];     // pixels
extern int BandEdges[kBandEdgeCount];    // FFT bin indexes bounding the bands
