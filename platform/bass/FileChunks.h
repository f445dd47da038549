// SPDX-License-Identifier: GPL-3.0-or-later
// The reading side of the decoders whose libraries hand out a chunk of
// frames at a time (a FLAC frame, a Vorbis or Opus packet): each chunk comes
// with its own rate and channel count, and Read gives the chunks' frames
// as Decoder promises, one format per read.
#pragma once

#include "Decoder.h"

#include <vector>

class FileChunks : public Decoder {
public:
  [[nodiscard]] std::size_t Read(float* out, std::size_t frames) final;
  int Rate() const final { return FRate; }
  int Channels() const final { return FChannels; }
  bool SkippedDamage() const final { return FDamaged; }

protected:
  struct Chunk {
    std::vector<float> Samples; // interleaved, frames x Channels
    int Rate = 0;               // Hz
    int Channels = 0;
  };
  // Replaces chunk with the next one; false at the end of the file (or an
  // error that ends it). A chunk may hold no frames.
  [[nodiscard]] virtual bool NextChunk(Chunk& chunk) = 0;

  // Reads up to the first chunk that holds frames and takes its format as
  // the file's; false when there is none or its format is no format.
  [[nodiscard]] bool Begin();
  // Drops the frames held, as a seek must.
  void Drop();
  // After a seek that succeeded: reads up to the first chunk there that
  // holds frames and takes its format, so that Rate() and Channels() are
  // those of the frames at the new place (another link's, in a chain).
  void Land();
  void NoteDamage() { FDamaged = true; }

private:
  Chunk FChunk;
  std::size_t FGiven = 0; // frames of FChunk already read
  int FRate = 0;          // Hz, of the frames Read gives now
  int FChannels = 0;
  bool FEnded = false;
  bool FDamaged = false;
};
