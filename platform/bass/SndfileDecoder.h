// WAV files of every encoding libsndfile reads, from a ByteSource.
#pragma once

#include "Decoder.h"

#include <memory>
#include <string>

class ByteSource;
struct sf_private_tag;

class SndfileDecoder final : public Decoder {
public:
  // True when the first bytes are those of a RIFF/RIFX/RF64 WAVE file.
  static bool Recognises(const unsigned char* head, std::size_t size);
  // bytes must outlive the decoder. On failure returns null and sets error.
  static std::unique_ptr<SndfileDecoder> Open(ByteSource& bytes, std::string& error);
  ~SndfileDecoder() override;

  std::size_t Read(float* out, std::size_t frames) override;
  int Rate() const override { return FRate; }
  int Channels() const override { return FChannels; }

private:
  SndfileDecoder() = default;

  sf_private_tag* FFile = nullptr;
  int FRate = 0;
  int FChannels = 0;
};
