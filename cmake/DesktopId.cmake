# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop id, defined here only: the reverse-DNS name of the launcher, the
# icon and the AppStream metadata, and of the running program (its Wayland app
# id, its X11 window class, its icon and the sound server's application icon
# name). CMake code uses ${SPECTRUM_DESKTOP_ID}; C++ code links desktop_id and
# includes DesktopId.h for kDesktopId.
set(SPECTRUM_DESKTOP_ID io.github.spectrum_meter.Spectrum)

configure_file(${CMAKE_CURRENT_LIST_DIR}/DesktopId.h.in
               ${PROJECT_BINARY_DIR}/generated/DesktopId.h @ONLY)
add_library(desktop_id INTERFACE)
target_include_directories(desktop_id INTERFACE ${PROJECT_BINARY_DIR}/generated)
