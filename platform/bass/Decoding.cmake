# SPDX-License-Identifier: GPL-3.0-or-later
# bass_decode: a file (or memory block) as stereo float frames at the output
# rate, and the mono mix of them. No sound server needed.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET GLOBAL libmpg123)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET GLOBAL soxr)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET GLOBAL flac)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET GLOBAL vorbisfile)
pkg_check_modules(OPUSFILE REQUIRED IMPORTED_TARGET GLOBAL opusfile)

add_library(bass_decode STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ByteSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ByteView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommentTags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileChunks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileKind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlacDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Id3Tags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mpg123Decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OggChannels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpusDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SndfileDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoxrResampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VorbisDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChannelMix.cpp
)
target_include_directories(bass_decode PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bass_decode
  PRIVATE PkgConfig::SNDFILE PkgConfig::MPG123 PkgConfig::SOXR PkgConfig::FLAC
          PkgConfig::VORBISFILE PkgConfig::OPUSFILE)
# The per-sample loops (cleaning, mixing) run on every frame played; let the
# compiler vectorise them. errno is never read after maths calls.
target_compile_options(bass_decode PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O3> -fno-math-errno)
