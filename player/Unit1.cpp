// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's handlers and the module data.
#include "Unit1.h"

#include "Application.h"
#include "MeterSettings.h"

#include <algorithm>
#include <span>
#include <string>

TForm1* Form1 = nullptr;
std::string FileFromCommandLine;
HSTREAM Stream = 0;
std::unique_ptr<TSpectrum> Meter;
float FFTData[kFftBinCount] = {};
// The FFT request fills the buffer exactly.
static_assert(sizeof FFTData == kFft2048Bins * sizeof(float));
float BandLevels[kBandCount] = {};
int BandEdges[kBandEdgeCount] = {};

void TForm1::FormCreate() {
  BASS_Init(-1, kOutputRate, 0, Form1->Handle());
  BASS_Start();

  // A file named on the command line is played as it is; otherwise the dialog
  // asks for one. Cancelled: the name stays empty, no stream comes of it, and
  // the program ends as soon as its event loop starts.
  std::string name = FileFromCommandLine;
  if (name.empty()) {
    if (!OpenDialog1->Execute())
      Application->Terminate();
    // The library gets the name as its bytes on disk, so names in UTF-8 or
    // with spaces and quotes open as they are.
    name = OpenDialog1->FileNameOnDisk();
  }
  Stream = BASS_StreamCreateFile(FALSE, name.c_str(), 0, 0, 0);
  BASS_StreamPlay(Stream, FALSE, 0);

  Meter = std::make_unique<TSpectrum>(PaintBox1->Width(), PaintBox1->Height(), kBandCount);
  ApplyMeterSettings(*Meter);
  std::copy(kBandEdgeValues.begin(), kBandEdgeValues.end(), BandEdges);
  Timer1->SetEnabled(true);
}

void TForm1::FormDestroy() {
  BASS_Free();
}

void TForm1::Timer1Timer() {
  GetData();
  Meter->Draw(PaintBox1->Canvas.Handle(), std::span<const float>(BandLevels));
}

void TForm1::PaintBox1Click() {
  Meter->ShowPeaks = Meter->ShowPeaks == 1 ? 0 : 1;
}

void TForm1::GetData() {
  BASS_ChannelGetData(Stream, FFTData, kFft2048Request);
  ComputeBandLevels(FFTData, BandEdges, BandLevels);
}
