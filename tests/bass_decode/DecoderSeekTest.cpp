// SPDX-License-Identifier: GPL-3.0-or-later
// The FLAC, Vorbis and Opus decoders go to any frame they are asked for: what
// they read from there is what a read from the start gives at that frame.
#include "ByteSource.h"
#include "EncodedSound.h"
#include "FileKind.h"
#include "FlacDecoder.h"
#include "OpusDecoder.h"
#include "VorbisDecoder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

// Every frame from where the decoder stands to the end, interleaved.
std::vector<float> ReadToEnd(Decoder& decoder) {
  std::vector<float> all, block(4096 * 8);
  for (std::size_t n; (n = decoder.Read(block.data(), 4096)) > 0;)
    all.insert(all.end(), block.begin(), block.begin() + static_cast<long>(n) * decoder.Channels());
  return all;
}

// settle: frames after the landing left out of the comparison.
template <class TDecoder>
void ExpectSeeksLand(int format, int rate, double tolerance, std::size_t settle = 0) {
  const Bytes file = EncodedTone({format, rate, 2}, 1.0);
  auto bytes = ByteSource::FromMemory(file.data(), file.size());
  const FileLayout layout = TellLayout(*bytes);
  std::string error;
  auto decoder = TDecoder::Open(*bytes, layout, error);
  ASSERT_TRUE(decoder) << error;
  const std::vector<float> whole = ReadToEnd(*decoder);
  const auto frames = static_cast<std::int64_t>(whole.size() / 2);
  ASSERT_GT(frames, rate / 2);
  for (const std::int64_t at : {frames / 2, std::int64_t{0}, frames / 3 + 7, frames - 100}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(decoder->Seek(at));
    const std::vector<float> rest = ReadToEnd(*decoder);
    ASSERT_EQ(static_cast<std::int64_t>(rest.size() / 2), frames - at);
    double worst = 0;
    for (std::size_t i = 2 * settle; i < rest.size(); ++i)
      worst = std::max(worst, std::fabs(static_cast<double>(rest[i]) - whole[2 * at + i]));
    EXPECT_LE(worst, tolerance);
  }
  EXPECT_FALSE(decoder->Seek(-1));
}

TEST(DecoderSeek, FlacLandsExactly) {
  ExpectSeeksLand<FlacDecoder>(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 0.0);
}

TEST(DecoderSeek, VorbisLandsOnTheFrame) {
  ExpectSeeksLand<VorbisDecoder>(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1e-6);
}

// The Opus decoder's state after a seek is not the one a decode from the
// start has there: what it gives differs, by half as much every 20 ms (from
// 0.07 on this tone), and after 100 ms by less than 0.005.
TEST(DecoderSeek, OpusLandsOnTheFrame) {
  ExpectSeeksLand<OpusDecoder>(SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 0.005, 4800);
}

} // namespace
