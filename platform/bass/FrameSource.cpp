// SPDX-License-Identifier: GPL-3.0-or-later
// The decoding pipeline: bytes -> decoder chosen by content -> stereo,
// cleaned -> resampled to the output rate when the rates differ -> clamped.
// When the file's rate changes midway, what the resampler holds of the old
// rate is flushed and the pipeline set up again for the new one; a change of
// channels only changes the mix.
#include "FrameSource.h"

#include "ByteSource.h"
#include "ChannelMix.h"
#include "FileKind.h"
#include "FlacDecoder.h"
#include "Frame.h"
#include "Mpg123Decoder.h"
#include "OpusDecoder.h"
#include "SndfileDecoder.h"
#include "SoxrResampler.h"
#include "VorbisDecoder.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kBlockSamples = 8192; // decoded floats per block, all channels

} // namespace

struct FrameSource::Impl {
  std::unique_ptr<ByteSource> Bytes;
  std::unique_ptr<Decoder> Decoded;
  std::unique_ptr<SoxrResampler> Resampler; // null when the file is at the output rate
  int OutputRate = 0;                       // Hz
  int FirstRate = 0;                        // Hz, the file's at its start: places count at it
  int Rate = 0;                             // Hz, of the file's frames the pipeline is set for
  int Channels = 0;                         // of the file's frames Block is sized for
  std::size_t BlockFrames = 0;              // frames of one decoded block
  std::vector<float> Block;                 // BlockFrames x file channels
  std::vector<float> Pending;               // BlockFrames frames, stereo waiting for the resampler
  std::size_t PendingFirst = 0;             // frames of Pending already consumed
  std::size_t PendingCount = 0;             // frames in Pending
  bool DecoderDone = false;                 // no more frames at Rate
  bool RateChanged = false;                 // ... because the file's rate changed
  bool Finished = false;

  // Sets the pipeline up afresh for the decoder's rate and channels, nothing
  // held; false when it cannot resample.
  bool SetUp(std::string& error);
  void FitChannels();
  std::size_t Decode(float* stereo, std::size_t frames);
  std::size_t ReadDirect(float* out, std::size_t frames);
  std::size_t ReadResampled(float* out, std::size_t frames);
};

// Up to frames (at most BlockFrames unless the file is stereo) cleaned stereo
// frames at the file's rate; 0 at the end.
std::size_t FrameSource::Impl::Decode(float* stereo, std::size_t frames) {
  while (!DecoderDone) {
    std::size_t n = 0;
    if (static_cast<std::size_t>(Decoded->Channels()) == kFrameChannels) {
      n = Decoded->Read(stereo, frames);
      KeepInFullScale(stereo, kFrameChannels * n);
    } else {
      n = Decoded->Read(Block.data(), std::min(frames, BlockFrames));
      MixToStereo(Block.data(), n, Decoded->Channels(), stereo);
    }
    if (n > 0)
      return n;
    // Nothing read: the end, or the format changes here.
    RateChanged = Decoded->Rate() != Rate;
    DecoderDone = RateChanged || Decoded->Channels() == Channels;
    FitChannels();
  }
  return 0;
}

bool FrameSource::Impl::SetUp(std::string& error) {
  const bool sameRate = Resampler && Decoded->Rate() == Rate;
  Rate = Decoded->Rate();
  FitChannels();
  if (sameRate) {
    Resampler->Reset();
  } else {
    Resampler.reset();
    if (Rate != OutputRate) {
      Resampler = SoxrResampler::Create(Rate, OutputRate, static_cast<int>(kFrameChannels), error);
      if (!Resampler)
        return false;
      Pending.resize(kBlockSamples * kFrameChannels);
    }
  }
  PendingFirst = PendingCount = 0;
  DecoderDone = RateChanged = Finished = false;
  return true;
}

void FrameSource::Impl::FitChannels() {
  Channels = Decoded->Channels();
  const auto channels = static_cast<std::size_t>(Channels);
  BlockFrames = std::max<std::size_t>(1, kBlockSamples / channels);
  Block.resize(BlockFrames * channels);
}

std::size_t FrameSource::Impl::ReadDirect(float* out, std::size_t frames) {
  std::size_t done = 0;
  // Decode may give less than asked. A mono file has blocks of 8192 frames, so a request for 10000
  // takes at least two turns, such as 8192 and then 1808.
  while (done < frames) {
    const std::size_t n = Decode(out + kFrameChannels * done, frames - done);
    if (n == 0)
      break;
    done += n;
  }
  return done;
}

std::size_t FrameSource::Impl::ReadResampled(float* out, std::size_t frames) {
  std::size_t done = 0;
  // Each turn does one of three things: feeds waiting frames to the resampler, decodes another
  // block when none wait, or drains the filter once the decoder is done. What is left in Pending
  // when out is full stays for the next call.
  while (done < frames && !Finished) {
    std::size_t made = 0;
    if (PendingFirst < PendingCount) {
      PendingFirst += Resampler->Process(Pending.data() + kFrameChannels * PendingFirst,
                                         PendingCount - PendingFirst, out + kFrameChannels * done,
                                         frames - done, made);
    } else if (!DecoderDone) {
      // If this decode gives nothing, PendingCount becomes 0 and DecoderDone is set, so the next
      // turn goes on to the flush.
      PendingFirst = 0;
      PendingCount = Decode(Pending.data(), BlockFrames);
      continue;
    } else {
      // The loop condition leaves room for at least one frame here, so a result of 0 means the
      // filter is empty and not that out was full.
      made = Resampler->Flush(out + kFrameChannels * done, frames - done);
      Finished = made == 0;
    }
    done += made;
  }
  // The filter rings past full scale near clipped input.
  KeepInFullScale(out, kFrameChannels * done);
  return done;
}

namespace {

std::unique_ptr<Decoder> OpenDecoder(ByteSource& bytes, std::string& error) {
  unsigned char head[12] = {};
  const auto got = bytes.Read(head, sizeof head);
  if (got < 0) {
    error = "cannot read";
    return nullptr;
  }
  if (got == 0) {
    error = "empty file";
    return nullptr;
  }
  const FileLayout layout = TellLayout(bytes);
  switch (layout.Kind) {
  case FileKind::Mpeg:
    return Mpg123Decoder::Open(bytes, error);
  case FileKind::Flac:
    return FlacDecoder::Open(bytes, layout, error);
  case FileKind::Ogg:
    switch (TellOggCodec(bytes, layout)) {
    case OggCodec::Vorbis:
      return VorbisDecoder::Open(bytes, layout, error);
    case OggCodec::Opus:
      return OpusDecoder::Open(bytes, layout, error);
    case OggCodec::Other:
      break;
    }
    break;
  case FileKind::Wav:
  case FileKind::Aiff:
    break;
  }
  return SndfileDecoder::Open(bytes, layout, error);
}

} // namespace

std::unique_ptr<FrameSource> FrameSource::Open(std::unique_ptr<ByteSource> bytes, int outputRate,
                                               std::string& error) {
  if (!bytes)
    return nullptr;
  if (outputRate <= 0) {
    error = "bad output rate";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->Bytes = std::move(bytes);
  impl->Decoded = OpenDecoder(*impl->Bytes, error);
  if (!impl->Decoded)
    return nullptr;
  impl->OutputRate = outputRate;
  impl->FirstRate = impl->Decoded->Rate();
  if (!impl->SetUp(error))
    return nullptr;
  return std::unique_ptr<FrameSource>(new FrameSource(std::move(impl)));
}

std::unique_ptr<FrameSource> FrameSource::OpenFile(const std::string& path, int outputRate,
                                                   std::string& error) {
  return Open(ByteSource::OpenFile(path, error), outputRate, error);
}

std::unique_ptr<FrameSource> FrameSource::OpenMemory(const void* data, std::size_t size,
                                                     int outputRate, std::string& error) {
  return Open(ByteSource::FromMemory(data, size), outputRate, error);
}

FrameSource::FrameSource(std::unique_ptr<Impl> impl) : FImpl(std::move(impl)) {}
// Defined here because the header only declares Impl, and unique_ptr needs the complete type to
// delete it.
FrameSource::~FrameSource() = default;

std::size_t FrameSource::Read(float* out, std::size_t frames) {
  Impl& impl = *FImpl;
  std::size_t done = 0;
  while (done < frames) {
    float* at = out + kFrameChannels * done;
    const std::size_t n =
        impl.Resampler ? impl.ReadResampled(at, frames - done) : impl.ReadDirect(at, frames - done);
    done += n;
    if (n > 0)
      continue;
    // A file whose next rate cannot be resampled ends there.
    std::string unused;
    if (!impl.RateChanged || !impl.SetUp(unused)) {
      impl.RateChanged = false;
      impl.DecoderDone = impl.Finished = true;
      break;
    }
  }
  return done;
}

bool FrameSource::SkippedDamage() const {
  return FImpl->Decoded->SkippedDamage();
}

namespace {

// frames at rate from, as frames at rate to (rounded down).
std::int64_t AtRate(std::int64_t frames, int from, int to) {
  return frames / from * to + frames % from * to / from;
}

} // namespace

// Places and the length are converted at the file's first rate: exact for a
// file of one rate. A chain whose later links have other rates counts their
// frames at their own rates (the decoders' libraries do), so places in them
// are off by as much as those rates differ.
bool FrameSource::Seek(std::int64_t frame) {
  Impl& impl = *FImpl;
  const bool there = impl.Decoded->Seek(AtRate(frame, impl.OutputRate, impl.FirstRate));
  // The frames there may be another link's, of another format: the pipeline
  // is set up for what the decoder gives now, as for a change while reading.
  std::string unused;
  const bool ready = impl.SetUp(unused);
  impl.DecoderDone = impl.Finished = !there || !ready;
  return there && ready;
}

std::int64_t FrameSource::Length() const {
  const std::int64_t frames = FImpl->Decoded->Length();
  return frames < 0 ? -1 : AtRate(frames, FImpl->FirstRate, FImpl->OutputRate);
}

FileTags FrameSource::Tags() const {
  return FImpl->Decoded->Tags();
}

int FrameSource::OutputRate() const {
  return FImpl->OutputRate;
}
int FrameSource::FileRate() const {
  return FImpl->Decoded->Rate();
}
int FrameSource::FileChannels() const {
  return FImpl->Decoded->Channels();
}
