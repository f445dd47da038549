// SPDX-License-Identifier: GPL-3.0-or-later
// Leaks inside the codec libraries, told to a sanitizer build's leak check
// (each binary that links the test support compiles this file in). Each is
// bounded: one block a file, never growing as it plays. Leaks in our own
// code are fixed, never listed here.
//  - libvorbisenc keeps one block of its set-up when it codes six channels
//    (a 5.1 stream); only the tests encode.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:vorbis_encode_setup_init\n";
}
