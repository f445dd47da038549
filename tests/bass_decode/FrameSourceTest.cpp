// SPDX-License-Identifier: GPL-3.0-or-later
// FrameSource: resampled output held to full scale, format told by content, MP3
// variants, memory input, and failures that are reported, not printed.
#include "FrameSource.h"
#include "DecodedSound.h"
#include "EncodedSound.h"
#include "Scratch.h"
#include "StderrCapture.h"
#include "Watchdog.h"
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Each source here is opened at this rate and read as interleaved stereo, so ReadAll(...).size() /
// 2 is its frame count. A file at another rate comes out resampled, and its expected count is
// scaled by kOutputRate / file rate, with a slack of 2 frames.
constexpr int kOutputRate = 44100;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
// Expected when the content matches no known kind. A file that has the right opening bytes but
// breaks off after them gets a "bad ... file" reason instead.
constexpr const char* kNotPlayable = "not an MP3, WAV, AIFF, FLAC, Ogg Vorbis or Opus file";

// A failed open is recorded by EXPECT_TRUE but still returns null, since ASSERT_TRUE cannot be
// used in a function that returns a value. Callers must therefore check the pointer with
// ASSERT_TRUE before they read from it.
std::unique_ptr<FrameSource> Open(const std::string& path) {
  std::string error;
  auto source = FrameSource::OpenFile(path, kOutputRate, error);
  EXPECT_TRUE(source) << path << ": " << error;
  return source;
}

// A tone file of frames frames, stereo unless told otherwise.
std::string ToneFile(const ScratchDir& dir, const std::string& name, SoundEncoding format,
                     long frames) {
  const std::string path = dir.File(name);
  WriteSound(path, format, frames, [&](long i, int ch) { return Tone(i, ch, format.Rate); });
  return path;
}

TEST(FrameSourceSamples, ResampledOutputStaysFiniteAndInFullScale) {
  // Square waves at full scale with bursts of garbage ring past 1.0 in any
  // resampling filter.
  ScratchDir dir;
  const std::string path = dir.File("loud.wav");
  // The bad values sit in frames 17, 5017, 10017, 15017 and 20017, infinity on the left and NaN on
  // the right. One that stayed in the filter's state would spoil the frames after it too.
  WriteSound(path, {kFloatWav, 48000, 2}, 24000, [](long i, int ch) {
    if (i % 5000 == 17)
      return ch ? NAN : INFINITY;
    // Forty frames low, then forty high: a 600 Hz square at 48 kHz. The high half is at 4.0, so
    // the input itself passes full scale, beyond what ringing adds.
    return (i / 40) % 2 ? 4.0f : -1.0f;
  });
  auto source = Open(path);
  ASSERT_TRUE(source);
  const std::vector<float> out = ReadAll(*source);
  // 24000 frames at 48 kHz last half a second, which is 22050 frames at 44.1 kHz.
  EXPECT_NEAR(static_cast<double>(out.size()) / 2, 24000.0 * kOutputRate / 48000, 2);
  for (float x : out)
    ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f) << x;
  // Without a check on the peak, a source that answered the bad input with silence would pass the
  // range test above.
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.99f);
}

TEST(FrameSourceFormat, ToldByContentNotByName) {
  const struct {
    const char* Name;
    SoundEncoding Encoding;
  } cases[] = {
      {"really-a-wav.mp3", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2}},
      {"really-an-mp3.wav", {kMp3, 32000, 1}},
      {"really-an-aiff.flac", {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050, 1}},
      {"really-a-flac.ogg", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 32000, 2}},
      {"really-a-vorbis.aiff", {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2}},
      {"really-an-opus.mp3", {SF_FORMAT_OGG | SF_FORMAT_OPUS, 24000, 1}},
  };
  // Opus decodes at 48 kHz, whatever rate its source had.
  auto decodedRate = [](SoundEncoding e) {
    // The subtype is compared, not the container, because Vorbis and Opus both come in Ogg here
    // and only Opus has the fixed rate.
    return (e.Format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? 48000 : e.Rate;
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Half a second at the file's own rate, so every case must give about 22050 output frames. A
    // source that took the wrong rate from the header would miss that count.
    const long frames = c.Encoding.Rate / 2;
    auto source = Open(ToneFile(dir, c.Name, c.Encoding, frames));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->FileRate(), decodedRate(c.Encoding));
    // This is the count in the file, 1 for the mono cases, although the frames read are stereo
    // either way.
    EXPECT_EQ(source->FileChannels(), c.Encoding.Channels);
    EXPECT_NEAR(static_cast<double>(ReadAll(*source).size()) / 2, kOutputRate / 2, 2);
  }
}

// An ID3v2.3 tag of size bytes, all padding.
std::vector<unsigned char> Id3v2Padding(std::size_t size) {
  // Three letters, two version bytes and a flags byte; the four size bytes pushed next complete
  // the 10-byte header. A size of 3000 is written as 0, 0, 23, 56, since 23 * 128 + 56 = 3000.
  std::vector<unsigned char> tag = {'I', 'D', '3', 3, 0, 0};
  for (int b = 0; b < 4; ++b) // sync-safe size: 7 bits a byte
    tag.push_back(static_cast<unsigned char>((size >> (21 - 7 * b)) & 0x7F));
  // The stated size leaves out the header itself, hence the 10 added here.
  tag.resize(10 + size, 0);
  return tag;
}

// Taggers put ID3v2 in front of FLAC, WAV and AIFF files too, and once in a
// while of an Ogg stream: each plays every frame it would untagged.
TEST(FrameSourceFormat, Id3TagInFrontOfAnyKind) {
  const struct {
    const char* Name;
    SoundEncoding Encoding;
  } cases[] = {
      {"tagged.flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2}},
      {"tagged.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2}},
      {"tagged.aiff", {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2}},
      {"tagged.mp3", {kMp3, 44100, 2}},
      {"tagged.ogg", {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2}},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string plain = ToneFile(dir, c.Name, c.Encoding, 20000);
    std::vector<unsigned char> bytes = Id3v2Padding(3000);
    const std::vector<unsigned char> sound = ReadBytes(plain);
    bytes.insert(bytes.end(), sound.begin(), sound.end());
    // An ASSERT that fails inside the lambda leaves only the lambda, so the captured text is still
    // compared afterwards.
    const std::string said = CaptureStderr([&] {
      std::string error;
      auto tagged = FrameSource::OpenMemory(bytes.data(), bytes.size(), kOutputRate, error);
      ASSERT_TRUE(tagged) << error;
      auto untagged = Open(plain);
      ASSERT_TRUE(untagged);
      // Exact equality holds the tagged copy to the same first frame, last frame and values: the
      // tag may neither be decoded as sound nor shift or shorten what follows.
      EXPECT_EQ(ReadAll(*tagged), ReadAll(*untagged));
    });
    EXPECT_EQ(said, "");
  }
}

// A WAV file whose audio is the given MPEG stream (format tag 0x55): mono
// 44.1 kHz at 128 kbit/s, with the MPEG layer 3 fields after the common ones.
Bytes MpegInWav(const Bytes& mpeg) {
  // Numbers are little-endian: 0xa1, 0x01 is 0x01a1 = 417, the whole bytes in one MPEG frame at
  // this rate (144 * 128000 / 44100 = 417.9). The leading 12 counts the bytes after itself, so it
  // must change if a field is added.
  const Bytes mpegFields = {12,   0,          // bytes that follow
                            1,    0,          // id: MPEG
                            2,    0,    0, 0, // no padding
                            0xa1, 0x01,       // block size 417
                            1,    0,          // frames per block
                            0x71, 0x05};      // codec delay 1393
  // The byte rate is 128 kbit/s over 8, or 16000. Bits per sample is 0 because compressed audio
  // has no fixed sample size.
  return WavFile({.format = 0x55,
                  .channels = 1,
                  .rate = 44100,
                  .bits = 0,
                  .blockAlign = 1,
                  .byteRate = 16000,
                  .fmtExtra = mpegFields},
                 mpeg);
}

TEST(FrameSourceFormat, MpegInsideAWavIsDecodedAsMp3) {
  ScratchDir dir;
  const std::string mp3 = ToneFile(dir, "tone.mp3", {kMp3, 44100, 1}, 20000);
  WriteBytes(dir.File("wrapped.wav"), MpegInWav(ReadBytes(mp3)));
  auto plain = Open(mp3);
  ASSERT_TRUE(plain);
  const std::vector<float> expected = ReadAll(*plain);
  // Layer III frames hold 1152 samples and 20000 is no multiple of that, so the exact count is met
  // only if the encoder's delay and padding are trimmed. The mono tone is delivered on two sides,
  // hence the factor 2.
  EXPECT_EQ(expected.size(), 2u * 20000);
  const std::string said = CaptureStderr([&] {
    auto wrapped = Open(dir.File("wrapped.wav"));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(ReadAll(*wrapped), expected);
  });
  EXPECT_EQ(said, "");
}

// An ID3v2.3 tag holding one picture frame of size bytes whose content is
// full of MPEG frame-sync patterns, as a careless decoder would trip over.
std::vector<unsigned char> Id3v2WithPicture(std::size_t size) {
  std::vector<unsigned char> frame = {'A', 'P', 'I', 'C', 0, 0, 0, 0, 0, 0};
  // The explicit length of 14 is needed because the text starts with a zero byte; without it the
  // string would come out empty.
  const std::string head = std::string("\0image/jpeg\0\x03\0", 14);
  std::vector<unsigned char> body(head.begin(), head.end());
  for (std::size_t i = 0; body.size() < size; ++i)
    body.push_back(i % 4 == 0 ? 0xFF : i % 4 == 1 ? 0xFB : static_cast<unsigned char>(i * 31));
  // A frame's size in ID3v2.3 uses all 8 bits of each byte, unlike the tag size below. For a 3 MB
  // body (0x300000) the bytes are 0x00, 0x30, 0x00, 0x00, and the frame's own 10-byte header is
  // not counted.
  for (int b = 0; b < 4; ++b)
    frame[4 + b] = static_cast<unsigned char>(body.size() >> (24 - 8 * b));
  frame.insert(frame.end(), body.begin(), body.end());
  std::vector<unsigned char> tag = {'I', 'D', '3', 3, 0, 0};
  for (int b = 0; b < 4; ++b) // sync-safe size: 7 bits a byte
    tag.push_back(static_cast<unsigned char>((frame.size() >> (21 - 7 * b)) & 0x7F));
  tag.insert(tag.end(), frame.begin(), frame.end());
  return tag;
}

std::vector<unsigned char> Id3v1() {
  // An ID3v1 tag is exactly 128 bytes and is recognised by its place at the very end of the file,
  // so it has to be appended last.
  std::vector<unsigned char> tag(128, ' ');
  tag[0] = 'T', tag[1] = 'A', tag[2] = 'G', tag[127] = 0;
  return tag;
}

// Rate, Channels and BitrateMode go to the encoder; the two flags add tags to the finished bytes
// afterwards, so tagged cases carry the same kind of stream as untagged ones.
struct Mp3Case {
  const char* Name;
  int Rate;
  int Channels;
  int BitrateMode;
  bool Id3v2Picture;
  bool Id3v1Tag;
};

TEST(FrameSourceMp3, VariantsKeepLengthAndTone) {
  const Mp3Case cases[] = {
      {"cbr", 44100, 2, SF_BITRATE_MODE_CONSTANT, false, false},
      {"vbr", 44100, 2, SF_BITRATE_MODE_VARIABLE, false, false},
      {"mono vbr", 48000, 1, SF_BITRATE_MODE_VARIABLE, false, false},
      {"id3v1", 44100, 2, SF_BITRATE_MODE_CONSTANT, false, true},
      {"id3v2 3 MB picture and id3v1", 44100, 1, SF_BITRATE_MODE_VARIABLE, true, true},
  };
  ScratchDir dir;
  for (const Mp3Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const long frames = c.Rate / 2;
    // Each case writes the same path again, so the file is read back, given its tags and rewritten
    // before it is opened.
    const std::string path =
        ToneFile(dir, "tone.mp3", {kMp3, c.Rate, c.Channels, c.BitrateMode}, frames);
    std::vector<unsigned char> bytes = ReadBytes(path);
    if (c.Id3v2Picture) {
      std::vector<unsigned char> tag = Id3v2WithPicture(3 << 20);
      bytes.insert(bytes.begin(), tag.begin(), tag.end());
    }
    if (c.Id3v1Tag) {
      std::vector<unsigned char> tag = Id3v1();
      bytes.insert(bytes.end(), tag.begin(), tag.end());
    }
    WriteBytes(path, bytes);
    std::string noise;
    const std::string said = CaptureStderr([&] {
      auto source = Open(path);
      ASSERT_TRUE(source);
      const std::vector<float> out = ReadAll(*source);
      EXPECT_NEAR(static_cast<double>(out.size()) / 2,
                  static_cast<double>(frames) * kOutputRate / c.Rate, 2);
      // Measures from 0.1 s to 0.3 s of a 0.5 s tone, clear of both ends where codec and resampler
      // have edges. The 8820 frames hold whole cycles of both tones: 88 at 440 Hz and 132 at 660
      // Hz.
      const long first = kOutputRate / 10, count = kOutputRate / 5;
      EXPECT_NEAR(ToneAmplitude(out, 0, ToneHz(0), kOutputRate, first, count), kToneAmplitude,
                  0.03);
      // For a mono file c.Channels - 1 is 0, so the right side must carry the same 440 Hz as the
      // left; for stereo it must carry 660 Hz, which also catches swapped or mixed sides.
      EXPECT_NEAR(ToneAmplitude(out, 1, ToneHz(c.Channels - 1), kOutputRate, first, count),
                  kToneAmplitude, 0.03);
    });
    EXPECT_EQ(said, "");
  }
}

TEST(FrameSourceMemory, SameFramesAsFromFile) {
  ScratchDir dir;
  const std::string files[] = {
      ToneFile(dir, "a.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1}, 30000),
      ToneFile(dir, "b.wav", {SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 96000, 6}, 30000),
      ToneFile(dir, "c.mp3", {kMp3, 22050, 2}, 30000),
  };
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::vector<unsigned char> bytes = ReadBytes(path);
    std::string error;
    auto fromMemory = FrameSource::OpenMemory(bytes.data(), bytes.size(), kOutputRate, error);
    ASSERT_TRUE(fromMemory) << error;
    auto fromFile = Open(path);
    ASSERT_TRUE(fromFile);
    const std::vector<float> expected = ReadAll(*fromFile);
    // Two sources that both gave nothing would compare equal, so an empty result is ruled out
    // first.
    EXPECT_GT(expected.size(), 0u);
    EXPECT_EQ(ReadAll(*fromMemory), expected);
  }
}

TEST(FrameSourceRead, BlockSizeDoesNotChangeTheFrames) {
  ScratchDir dir;
  const std::string files[] = {
      ToneFile(dir, "mono.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 10000),
      ToneFile(dir, "resampled.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 6}, 10000),
      ToneFile(dir, "resampled.mp3", {kMp3, 48000, 2}, 10000),
  };
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto whole = Open(path);
    auto bits = Open(path);
    ASSERT_TRUE(whole && bits);
    const std::vector<float> expected = ReadAll(*whole);
    std::vector<float> got;
    // Room for seven stereo frames, the largest block the loop asks for; raise both together.
    float frame[2 * 7];
    // Block sizes run 1, 2, ... 7 and then 1 again (7 % 7 + 1). A read may return fewer frames
    // than asked, so n is what gets copied, and the first 0 ends the loop.
    for (std::size_t size = 1, n; (n = bits->Read(frame, size)) > 0; size = size % 7 + 1)
      got.insert(got.end(), frame, frame + 2 * n);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(bits->Read(frame, 7), 0u) << "frames after the end";
  }
}

// Each fails at once (a FIFO nobody writes to must not block the open) with
// a one-line reason for the caller to print, and prints nothing itself.
TEST(FrameSourceFailure, ReasonGivenAndNothingPrinted) {
  ScratchDir dir;
  const std::string text = "This is not a sound file at all, just some words.\n";
  WriteBytes(dir.File("words.mp3"), {text.begin(), text.end()});
  WriteBytes(dir.File("noise.mp3"), RandomBytes(200000, 1));
  WriteBytes(dir.File("noise.wav"), RandomBytes(200000, 2));
  // The length 16 keeps the zero bytes. The header promises 0x24 = 36 bytes after the size field,
  // but only 8 follow, and they hold no format or sound data.
  const std::string riff = std::string("RIFF\x24\0\0\0WAVEjunk", 16);
  WriteBytes(dir.File("header-only.wav"), {riff.begin(), riff.end()});
  WriteBytes(dir.File("empty.wav"), {});
  // The WAV header is well formed but what it wraps is noise, so the reason expected is the
  // general one and not "bad WAV file".
  WriteBytes(dir.File("noise-as-mpeg.wav"), MpegInWav(RandomBytes(20000, 5)));
  // The AIFF literal is split after \x04 because the A that follows is a hex digit and would be
  // read as part of the escape.
  const std::pair<const char*, std::string> heads[] = {
      {"header-only.aiff", std::string("FORM\0\0\0\x04"
                                       "AIFF",
                                       12)},
      {"header-only.flac", "fLaC"},
      {"header-only.ogg", "OggS"},
  };
  for (const auto& [name, head] : heads)
    WriteBytes(dir.File(name), {head.begin(), head.end()});
  ASSERT_EQ(::mkfifo(dir.File("fifo.mp3").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder.wav"));

  const struct {
    std::string Name;
    std::string Reason;
  } cases[] = {
      {"missing.mp3", "cannot open: No such file or directory"},
      {"folder.wav", "is a directory"},
      {"fifo.mp3", "not a regular file"},
      {"empty.wav", "empty file"},
      {"words.mp3", kNotPlayable},
      {"noise.mp3", kNotPlayable},
      {"noise.wav", kNotPlayable},
      {"noise-as-mpeg.wav", kNotPlayable},
      {"header-only.wav", "bad WAV file"},
      {"header-only.aiff", "bad AIFF file"},
      {"header-only.flac", "bad FLAC file"},
      {"header-only.ogg", "bad Ogg file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A blocked open would never reach the time check below, so the watchdog has to be running
    // before the call.
    Watchdog watchdog(3s, "opening " + c.Name);
    std::string error;
    const std::string said = CaptureStderr([&] {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(FrameSource::OpenFile(dir.File(c.Name), kOutputRate, error));
      EXPECT_LT(SecondsSince(start), 1.0);
      // The missing file, the folder and the FIFO have no bytes to hand over, and reading the FIFO
      // here could block with no writer.
      if (!std::filesystem::is_regular_file(dir.File(c.Name)))
        return;
      const std::vector<unsigned char> bytes = ReadBytes(dir.File(c.Name));
      std::string memoryError;
      if (!bytes.empty()) {
        EXPECT_FALSE(FrameSource::OpenMemory(bytes.data(), bytes.size(), kOutputRate, memoryError));
      }
    });
    // rfind at position 0 asks whether the message starts with the reason, so further detail may
    // follow it on the same line.
    EXPECT_EQ(error.rfind(c.Reason, 0), 0u) << "reason: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(said, "");
  }
}

TEST(FrameSourceFailure, DamagedFilesPlayWhatTheyCanQuietly) {
  ScratchDir dir;
  const std::string mp3 = ToneFile(dir, "tone.mp3", {kMp3, 44100, 2}, 44100);
  const std::string wav =
      ToneFile(dir, "tone.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2}, 44100);
  const std::vector<unsigned char> mp3Bytes = ReadBytes(mp3);
  const std::vector<unsigned char> wavBytes = ReadBytes(wav);

  auto cut = [](std::vector<unsigned char> b, std::size_t keep) {
    b.resize(keep);
    return b;
  };
  // The junk covers the bytes from 1/3 to 7/12 of the file. Header and tail stay whole, so the
  // source opens and has sound to find again after the damage.
  auto spoil = [](std::vector<unsigned char> b) {
    const std::vector<unsigned char> junk = RandomBytes(b.size() / 4, 3);
    std::copy(junk.begin(), junk.end(), b.begin() + static_cast<long>(b.size() / 3));
    return b;
  };
  const struct {
    const char* Name;
    std::vector<unsigned char> Bytes;
  } cases[] = {
      {"mp3 cut inside a frame", cut(mp3Bytes, mp3Bytes.size() / 2 + 77)},
      {"mp3 with junk in the middle", spoil(mp3Bytes)},
      {"wav cut inside a frame", cut(wavBytes, wavBytes.size() / 2 + 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File("damaged");
    WriteBytes(path, c.Bytes);
    const std::string said = CaptureStderr([&] {
      auto source = Open(path);
      ASSERT_TRUE(source);
      const std::vector<float> out = ReadAll(*source);
      // Both cut files keep about half of their 44100 frames and the spoiled one more, so 10000
      // leaves a wide margin while still ruling out a source that gives up early.
      EXPECT_GT(out.size(), 2u * 10000);
      // With two floats a frame this allows at most 44100 frames: damage must not make the sound
      // longer than the original.
      EXPECT_LT(out.size(), 2u * 44100 + 2);
      for (float x : out)
        ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f);
    });
    EXPECT_EQ(said, "");
  }
}

} // namespace
