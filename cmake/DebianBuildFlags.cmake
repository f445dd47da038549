# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening flags (dpkg-buildflags with hardening=+all: fortified
# functions, stack protector, full RELRO, bind-now, PIE) for the normal build,
# which is the one the package is made from. Sanitizer builds (SPECTRUM_SANITIZE,
# SPECTRUM_TSAN) keep their own flags. The source and build folders are mapped to "." in debug information
# and __FILE__, so the binaries do not depend on where they were built.
# Included by the top-level CMakeLists.txt before any target is defined.
find_program(SPECTRUM_DPKG_BUILDFLAGS dpkg-buildflags)
set(spectrum_hardening_default OFF)
if(SPECTRUM_DPKG_BUILDFLAGS AND NOT SPECTRUM_SANITIZE AND NOT SPECTRUM_TSAN)
  set(spectrum_hardening_default ON)
endif()
option(SPECTRUM_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)"
       ${spectrum_hardening_default})

if(SPECTRUM_HARDENING AND NOT SPECTRUM_SANITIZE AND NOT SPECTRUM_TSAN)
  if(NOT SPECTRUM_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "SPECTRUM_HARDENING needs dpkg-buildflags (package dpkg-dev)")
  endif()
  foreach(kind IN ITEMS CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${SPECTRUM_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE spectrum_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(APPEND CMAKE_C_FLAGS " ${spectrum_CPPFLAGS} ${spectrum_CFLAGS}")
  string(APPEND CMAKE_CXX_FLAGS " ${spectrum_CPPFLAGS} ${spectrum_CXXFLAGS}")
  # The build folder may lie inside the source folder: its map comes last, so it is the one
  # that applies to the files generated there. An option of its own, which CMake quotes, as
  # the folder's name may hold a space (dpkg-buildflags then leaves out its map of the source
  # folder: such a folder is mapped here too).
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                      "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
  foreach(kind IN ITEMS EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${spectrum_LDFLAGS}")
  endforeach()
endif()
