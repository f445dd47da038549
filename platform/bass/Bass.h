// SPDX-License-Identifier: GPL-3.0-or-later
// The audio library the player calls: open a file, play it on the default
// output of the sound server, and report the FFT of what is heard now.
//
// All calls come from one thread. Playback runs on the library's own thread,
// which shares with the caller only a history of the output.
#pragma once

#include "WinTypes.h"

#include <string>

using HSTREAM = DWORD; // 0 = no stream

// Request for BASS_ChannelGetData: 1025 FFT magnitudes (32-bit floats) of the
// 2048 most recent frames heard, Hann-windowed, scaled so that a full-scale
// sine centred on bin k gives 1.0 at k.
inline constexpr DWORD kFft2048Request = 0x80000002;
// How many floats that request writes: bins 0 to 2048 / 2.
inline constexpr DWORD kFft2048Bins = 1025;
// What BASS_ChannelGetData returns on failure.
inline constexpr DWORD kDataError = 0xFFFFFFFF;

// How the program's streams show in the sound server's mixer: the program's
// name, and the name of its desktop icon (which also serves as its
// application id there; empty for none). Read by the next BASS_Init. Until
// told, the library shows under the process's own name with no icon.
void SetAudioClient(const std::string& name, const std::string& iconName);

// device -1 is the default output; freq is the output rate in Hz. False when
// no sound server answers (quickly, with one line on standard error).
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win);
BOOL BASS_Start();
// mem FALSE: file is a zero-terminated 8-bit path, opened as its bytes on disk.
// mem TRUE: file points at length bytes of an encoded file in memory, which
// must outlive the stream. offset skips bytes at the start; length 0 is "to
// the end". Returns 0, with one line on standard error naming the file and the
// reason, when the file cannot be played.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
// Plays the stream from its start.
BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags);
// Only kFft2048Request is served. Returns the bytes written (kFft2048Bins * 4) or
// kDataError (no such stream, never played, finished, other request).
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
// Stops the stream and releases it; its handle is invalid from then on.
BOOL BASS_StreamFree(HSTREAM handle);

// What BASS_ChannelIsActive says of a stream.
inline constexpr DWORD kActiveStopped = 0; // not played yet, played out, or no such stream
inline constexpr DWORD kActivePlaying = 1;
inline constexpr DWORD kActivePaused = 3;
// Positions and lengths count bytes of the output: frames of two 32-bit
// floats at the BASS_Init rate, from the start of the file.
inline constexpr DWORD kPositionBytes = 0;
// What the length and position calls return on failure.
inline constexpr QWORD kPositionError = ~QWORD{0};

// Pauses a playing stream: the sound server holds it where it is, nothing
// is heard, and the FFT request gives zeros. False when it is not playing.
BOOL BASS_ChannelPause(DWORD handle);
// Plays on from where the stream was paused; restart TRUE, or a stream that
// has played out, plays it from the start. A stream never played starts.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
DWORD BASS_ChannelIsActive(DWORD handle);
// The file's length; kPositionError when the file does not tell it.
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
// Where the listener is now, as the sound server's clock says.
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
// Plays on from pos, paused or not as before; a position past the end is
// the end, and the stream then plays out as at the end of the file.
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double seconds);

// What BASS_ChannelGetTags reads: the file's tags (ID3v2 or ID3v1, Vorbis
// comments, RIFF INFO, AIFF text chunks).
inline constexpr DWORD kTagTitle = 1;
inline constexpr DWORD kTagArtist = 2;
inline constexpr DWORD kTagAlbum = 3;
// The tag as zero-terminated UTF-8, valid until the stream is freed; null
// when the file says nothing of it.
const char* BASS_ChannelGetTags(DWORD handle, DWORD tag);

// Stops output promptly, releases every stream and the server connection.
BOOL BASS_Free();
