// SPDX-License-Identifier: GPL-3.0-or-later
// Leaks inside the codec libraries, told to a sanitizer build's leak check
// (each binary that links the test support compiles this file in). Each is
// bounded: one block a file, never growing as it plays. Leaks in our own
// code are fixed, never listed here.
//  - libvorbisfile (1.3.7) keeps the serial numbers it gathered when it
//    refuses a stream whose later pages are damaged (one open, a few bytes):
//    the same with its own ov_fopen, so not our callbacks' doing.
//  - libopusfile (0.12) keeps the tags of a later link it parsed when it then
//    refuses the stream (one open, a few bytes).
//  - libvorbisenc keeps one block of its set-up when it codes six channels
//    (a 5.1 stream); only the tests encode.
//  - libsndfile (1.2.0) keeps the Vorbis set-up it began when it refuses an
//    Ogg stream whose headers are damaged (one open, about 6 KB a block):
//    the same with its own sf_open, so not our callbacks' doing. Found by
//    the decode fuzzer.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:ov_open_callbacks\n"
         "leak:opus_tags_parse\n"
         "leak:vorbis_encode_setup_init\n"
         "leak:vorbis_info_init\n";
}
