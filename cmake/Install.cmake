# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules and the Debian package: the two programs, the launcher, the
# icon, the AppStream metadata and the manual pages, laid out for a /usr prefix.
# Included at the very end of the top-level CMakeLists.txt, so every target of
# the project is defined by now.
include(GNUInstallDirs)

set(spectrum_data ${PROJECT_SOURCE_DIR}/data)

install(TARGETS spectrum spectrum-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${spectrum_data}/${SPECTRUM_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${spectrum_data}/${SPECTRUM_DESKTOP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${spectrum_data}/${SPECTRUM_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages carry the project version and ship gzip-compressed (-n: no name
# or time stamp inside, so the package is reproducible).
find_program(SPECTRUM_GZIP gzip REQUIRED)
set(man_pages)
foreach(page IN ITEMS spectrum.1 spectrum-render.1)
  set(page_out ${PROJECT_BINARY_DIR}/data/man/${page})
  configure_file(${spectrum_data}/man/${page}.in ${page_out} @ONLY)
  add_custom_command(OUTPUT ${page_out}.gz
                     COMMAND ${SPECTRUM_GZIP} -9 -n -k -f ${page_out}
                     DEPENDS ${page_out}
                     COMMENT "Compressing manual page ${page}"
                     VERBATIM)
  list(APPEND man_pages ${page_out}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB (from the build tree) makes spectrum_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spectrum)
set(CPACK_PACKAGE_VENDOR "Spectrum developers")
set(CPACK_PACKAGE_CONTACT "Spectrum developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Spectrum asks for one MP3 or WAV file, plays it on the default sound output\n\
and shows a tiny window with a live 16-band LED-style meter of what is\n\
playing. spectrum-render computes the same meter without a display or sound\n\
server and writes its levels as CSV and its frames as PNG images.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/spectrum-meter/spectrum)
# Library dependencies come from dpkg-shlibdeps. The Qt SVG plugins draw the
# icon but are loaded at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
include(CPack)
