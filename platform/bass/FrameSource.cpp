// SPDX-License-Identifier: GPL-3.0-or-later
// The decoding pipeline: bytes -> decoder chosen by content -> stereo,
// cleaned -> resampled to the output rate when the rates differ -> clamped.
#include "FrameSource.h"

#include "ByteSource.h"
#include "ChannelMix.h"
#include "FileKind.h"
#include "Frame.h"
#include "Mpg123Decoder.h"
#include "SndfileDecoder.h"
#include "SoxrResampler.h"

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
  std::size_t BlockFrames = 0;              // frames of one decoded block
  std::vector<float> Block;                 // BlockFrames x file channels
  std::vector<float> Pending;               // BlockFrames frames, stereo waiting for the resampler
  std::size_t PendingFirst = 0;             // frames of Pending already consumed
  std::size_t PendingCount = 0;             // frames in Pending
  bool DecoderDone = false;
  bool Finished = false;

  std::size_t Decode(float* stereo, std::size_t frames);
  std::size_t ReadDirect(float* out, std::size_t frames);
  std::size_t ReadResampled(float* out, std::size_t frames);
};

// Up to frames (at most BlockFrames unless the file is stereo) cleaned stereo
// frames at the file's rate; 0 at the end.
std::size_t FrameSource::Impl::Decode(float* stereo, std::size_t frames) {
  if (DecoderDone)
    return 0;
  std::size_t n = 0;
  if (static_cast<std::size_t>(Decoded->Channels()) == kFrameChannels) {
    n = Decoded->Read(stereo, frames);
    KeepInFullScale(stereo, kFrameChannels * n);
  } else {
    n = Decoded->Read(Block.data(), std::min(frames, BlockFrames));
    MixToStereo(Block.data(), n, Decoded->Channels(), stereo);
  }
  DecoderDone = n == 0;
  return n;
}

std::size_t FrameSource::Impl::ReadDirect(float* out, std::size_t frames) {
  std::size_t done = 0;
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
  while (done < frames && !Finished) {
    std::size_t made = 0;
    if (PendingFirst < PendingCount) {
      PendingFirst += Resampler->Process(Pending.data() + kFrameChannels * PendingFirst,
                                         PendingCount - PendingFirst, out + kFrameChannels * done,
                                         frames - done, made);
    } else if (!DecoderDone) {
      PendingFirst = 0;
      PendingCount = Decode(Pending.data(), BlockFrames);
      continue;
    } else {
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
  if (layout.Kind != FileKind::Mpeg)
    return SndfileDecoder::Open(bytes, layout, error);
  return Mpg123Decoder::Open(bytes, error);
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
  const auto channels = static_cast<std::size_t>(impl->Decoded->Channels());
  impl->BlockFrames = std::max<std::size_t>(1, kBlockSamples / channels);
  impl->Block.resize(impl->BlockFrames * channels);
  if (impl->Decoded->Rate() != outputRate) {
    impl->Resampler = SoxrResampler::Create(impl->Decoded->Rate(), outputRate,
                                            static_cast<int>(kFrameChannels), error);
    if (!impl->Resampler)
      return nullptr;
    impl->Pending.resize(impl->BlockFrames * kFrameChannels);
  }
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
FrameSource::~FrameSource() = default;

std::size_t FrameSource::Read(float* out, std::size_t frames) {
  return FImpl->Resampler ? FImpl->ReadResampled(out, frames) : FImpl->ReadDirect(out, frames);
}

namespace {

// frames at rate from, as frames at rate to (rounded down).
std::int64_t AtRate(std::int64_t frames, int from, int to) {
  return frames / from * to + frames % from * to / from;
}

} // namespace

bool FrameSource::Seek(std::int64_t frame) {
  Impl& impl = *FImpl;
  const int fileRate = impl.Decoded->Rate();
  const bool there = impl.Decoded->Seek(AtRate(frame, impl.OutputRate, fileRate));
  impl.DecoderDone = !there;
  impl.Finished = !there;
  impl.PendingFirst = impl.PendingCount = 0;
  if (impl.Resampler)
    impl.Resampler->Reset();
  return there;
}

std::int64_t FrameSource::Length() const {
  const std::int64_t frames = FImpl->Decoded->Length();
  return frames < 0 ? -1 : AtRate(frames, FImpl->Decoded->Rate(), FImpl->OutputRate);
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
