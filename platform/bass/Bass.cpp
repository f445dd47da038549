// SPDX-License-Identifier: GPL-3.0-or-later
// The library calls over one connection to the sound server and the
// streams played on it. All of them come from the caller's one thread; the
// threads behind a stream are the stream's own (see PlayingStream).
#include "Bass.h"

#include "Frame.h"
#include "FrameSource.h"
#include "PlayingStream.h"
#include "PulseConnection.h"
#include "SayFailure.h"
#include "StreamRegistry.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include <pulse/sample.h>

namespace {

static_assert(kFft2048Bins == Analyser::kBins, "the request writes every bin the analyser makes");

constexpr const char* kMemoryName = "audio in memory"; // what a stream from memory is called
constexpr int kDefaultDevice = -1;

struct Library {
  std::unique_ptr<PulseConnection> connection;
  int rate = 0;           // Hz
  StreamRegistry streams; // after the connection: released before it
};

// What the mixer shows the streams under (see SetAudioClient).
std::string gClientName = program_invocation_short_name;
std::string gClientIconName;

std::unique_ptr<Library> gLibrary;
// The last BASS_Init failed and said why: later calls that fail for want of
// the output say nothing more, so one cause gives one line.
bool gInitFailed = false;

// Fails the start, once said why.
BOOL InitFailed(const std::string& why) {
  SayFailure(why);
  gInitFailed = true;
  return FALSE;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void SetAudioClient(const std::string& name, const std::string& iconName) {
  gClientName = name;
  gClientIconName = iconName;
}

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND) {
  if (gLibrary) {
    SayFailure("the sound output is already started");
    return FALSE;
  }
  if (device != kDefaultDevice)
    return InitFailed("no output device " + std::to_string(device) +
                      ": only the default output (-1) is available");
  const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, freq,
                                    static_cast<std::uint8_t>(kFrameChannels)};
  if (!pa_sample_spec_valid(&sampleFormat))
    return InitFailed("cannot play at " + std::to_string(freq) + " Hz");
  std::string error;
  auto connection = PulseConnection::Connect(gClientName, gClientIconName, error);
  if (!connection)
    return InitFailed(error);
  gInitFailed = false;
  gLibrary = std::make_unique<Library>();
  gLibrary->connection = std::move(connection);
  gLibrary->rate = static_cast<int>(freq);
  return TRUE;
}

BOOL BASS_Start() {
  return gLibrary ? TRUE : FALSE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD) {
  if (!file) {
    SayFailure("no file given to play");
    return 0;
  }
  const std::string name = mem ? kMemoryName : static_cast<const char*>(file);
  // An empty name is no file at all (a program whose file dialog was
  // cancelled passes one): nothing to play, and nothing to report.
  if (name.empty())
    return 0;
  if (!gLibrary) {
    if (!gInitFailed)
      SayFailure(name + ": cannot play it: the sound output is not started");
    return 0;
  }
  std::string error;
  std::unique_ptr<FrameSource> source;
  if (mem) {
    // The block is length bytes; the encoded file starts offset bytes into it.
    if (length == 0)
      error = "no length given";
    else if (offset >= length)
      error = "the offset lies beyond the end of the block";
    else
      source = FrameSource::OpenMemory(static_cast<const char*>(file) + offset, length - offset,
                                       gLibrary->rate, error);
  } else if (offset != 0 || length != 0) {
    error = "an offset or length is only supported for a file in memory";
  } else {
    source = FrameSource::OpenFile(name, gLibrary->rate, error);
  }
  if (!source) {
    SayFailure(name + ": " + error);
    return 0;
  }
  return gLibrary->streams.Add(std::make_unique<PlayingStream>(
      std::move(source), mem ? name : BaseName(name), gLibrary->rate));
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL, DWORD) {
  PlayingStream* stream = gLibrary ? gLibrary->streams.Find(handle) : nullptr;
  if (!stream) {
    if (handle != 0) // a 0 handle is a failed open, which has said why already
      SayFailure("cannot play stream " + std::to_string(handle) + ": no such stream");
    return FALSE;
  }
  std::string error;
  if (!stream->Play(*gLibrary->connection, error)) {
    SayFailure(stream->MediaName() + ": cannot play it: " + error);
    return FALSE;
  }
  return TRUE;
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
  if (length != kFft2048Request || !buffer || !gLibrary)
    return kDataError;
  PlayingStream* stream = gLibrary->streams.Find(handle);
  if (!stream || !stream->Fft(static_cast<float*>(buffer)))
    return kDataError;
  return static_cast<DWORD>(kFft2048Bins * sizeof(float));
}

namespace {

// The stream a handle names, after a BASS_StreamPlay; null otherwise.
PlayingStream* Played(DWORD handle) {
  PlayingStream* stream = gLibrary ? gLibrary->streams.Find(handle) : nullptr;
  return stream && stream->ServerStream() ? stream : nullptr;
}

QWORD Bytes(std::int64_t frames) {
  return static_cast<QWORD>(frames) * kFrameBytes;
}

} // namespace

BOOL BASS_StreamFree(HSTREAM handle) {
  return gLibrary && gLibrary->streams.Remove(handle) ? TRUE : FALSE;
}

BOOL BASS_ChannelPause(DWORD handle) {
  PlayingStream* stream = Played(handle);
  return stream && stream->State() == PlayingStream::Activity::Playing && stream->SetPaused(true)
             ? TRUE
             : FALSE;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  PlayingStream* stream = Played(handle);
  if (!stream)
    return BASS_StreamPlay(handle, FALSE, 0);
  if (!restart && !stream->Finished())
    return stream->SetPaused(false) ? TRUE : FALSE;
  static_cast<void>(stream->SetPaused(false));
  std::string error;
  if (!stream->Seek(0, error)) {
    SayFailure(stream->MediaName() + ": cannot play it again: " + error);
    return FALSE;
  }
  return TRUE;
}

DWORD BASS_ChannelIsActive(DWORD handle) {
  PlayingStream* stream = Played(handle);
  switch (stream ? stream->State() : PlayingStream::Activity::Stopped) {
  case PlayingStream::Activity::Playing:
    return kActivePlaying;
  case PlayingStream::Activity::Paused:
    return kActivePaused;
  case PlayingStream::Activity::Stopped:
    break;
  }
  return kActiveStopped;
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
  PlayingStream* stream = gLibrary ? gLibrary->streams.Find(handle) : nullptr;
  if (!stream || mode != kPositionBytes || stream->Length() < 0)
    return kPositionError;
  return Bytes(stream->Length());
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
  PlayingStream* stream = gLibrary ? gLibrary->streams.Find(handle) : nullptr;
  if (!stream || mode != kPositionBytes)
    return kPositionError;
  return Bytes(stream->Position());
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
  PlayingStream* stream = Played(handle);
  if (!stream || mode != kPositionBytes)
    return FALSE;
  const QWORD frames = std::min<QWORD>(pos / kFrameBytes, QWORD{1} << 62);
  std::string error;
  if (!stream->Seek(static_cast<std::int64_t>(frames), error)) {
    SayFailure(stream->MediaName() + ": cannot go on from there: " + error);
    return FALSE;
  }
  return TRUE;
}

double BASS_ChannelBytes2Seconds(DWORD, QWORD pos) {
  if (!gLibrary || pos == kPositionError)
    return -1.0;
  return static_cast<double>(pos / kFrameBytes) / gLibrary->rate;
}

QWORD BASS_ChannelSeconds2Bytes(DWORD, double seconds) {
  if (!gLibrary || !(seconds >= 0.0))
    return 0;
  const double frames = std::min(seconds * gLibrary->rate, 4.0e18);
  return Bytes(static_cast<std::int64_t>(frames));
}

const char* BASS_ChannelGetTags(DWORD handle, DWORD tag) {
  PlayingStream* stream = gLibrary ? gLibrary->streams.Find(handle) : nullptr;
  if (!stream)
    return nullptr;
  const FileTags& tags = stream->Tags();
  const std::string* value = tag == kTagTitle    ? &tags.Title
                             : tag == kTagArtist ? &tags.Artist
                             : tag == kTagAlbum  ? &tags.Album
                                                 : nullptr;
  return value && !value->empty() ? value->c_str() : nullptr;
}

BOOL BASS_Free() {
  gInitFailed = false;
  if (!gLibrary)
    return FALSE;
  gLibrary.reset();
  return TRUE;
}
