# SPDX-License-Identifier: GPL-3.0-or-later
# bass_analysis: the FFT analyser, magnitudes of Hann-windowed mono blocks.
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET GLOBAL fftw3f)

add_library(bass_analysis STATIC ${CMAKE_CURRENT_LIST_DIR}/Analyser.cpp)
target_include_directories(bass_analysis PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bass_analysis PRIVATE PkgConfig::FFTW3F)
# Windowing and magnitudes run on every block the meter asks for; let the
# compiler vectorise them. errno is never read after maths calls, so sqrt need
# not set it.
target_compile_options(bass_analysis PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O3> -fno-math-errno)
