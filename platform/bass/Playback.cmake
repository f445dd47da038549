# SPDX-License-Identifier: GPL-3.0-or-later
# bass_playback: the library calls the player makes, over libpulse, playing
# what bass_decode decodes.
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
find_package(Threads REQUIRED)

add_library(bass_playback STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Bass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayingStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecodeThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutputHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PulseStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PulseConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamRegistry.cpp
)
target_include_directories(bass_playback PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(bass_playback PUBLIC bass_decode bass_analysis PkgConfig::LIBPULSE PRIVATE Threads::Threads text_lines)
