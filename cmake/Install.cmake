# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules and the Debian package: the two programs, the launcher, the
# icon, the AppStream metadata and the manual pages, laid out for a /usr prefix.
# Included at the very end of the top-level CMakeLists.txt, so every target of
# the project is defined by now.
include(GNUInstallDirs)

# The changelog's date, in the form Debian's changelog asks for.
execute_process(COMMAND date -u -R -d "${SPECTRUM_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE SPECTRUM_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

set(spectrum_data ${PROJECT_SOURCE_DIR}/data)
set(spectrum_out ${PROJECT_BINARY_DIR}/data)

install(TARGETS spectrum spectrum-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${spectrum_data}/${SPECTRUM_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${spectrum_data}/${SPECTRUM_DESKTOP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
include(${CMAKE_CURRENT_LIST_DIR}/Icons.cmake)
# AppStream 1.0 (Debian 13) names the developer in <developer>; 0.16 (Debian 12)
# knows only <developer_name>, which 1.0 calls deprecated. The metadata takes the
# form of the AppStream it is built with (the newer one when there is none).
find_program(SPECTRUM_APPSTREAMCLI appstreamcli)
set(appstream_version 1.0)
if(SPECTRUM_APPSTREAMCLI)
  execute_process(COMMAND ${SPECTRUM_APPSTREAMCLI} --version OUTPUT_VARIABLE appstream_says)
  string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" appstream_version "${appstream_says}")
endif()
if(appstream_version VERSION_LESS 1.0)
  set(SPECTRUM_METAINFO_DEVELOPER "<developer_name>Spectrum developers</developer_name>")
else()
  set(SPECTRUM_METAINFO_DEVELOPER
      "<developer id=\"io.github.spectrum_meter\">\n    <name>Spectrum developers</name>\n  </developer>")
endif()
configure_file(${spectrum_data}/${SPECTRUM_DESKTOP_ID}.metainfo.xml.in
               ${spectrum_out}/${SPECTRUM_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${spectrum_out}/${SPECTRUM_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog carry the version and the release date, and
# ship gzip-compressed (-n: no name or time stamp inside, so the package is
# reproducible).
find_program(SPECTRUM_GZIP gzip REQUIRED)
set(spectrum_gzipped)
foreach(file IN ITEMS man/spectrum.1 man/spectrum-render.1 debian/changelog)
  set(file_out ${spectrum_out}/${file})
  configure_file(${spectrum_data}/${file}.in ${file_out} @ONLY)
  add_custom_command(OUTPUT ${file_out}.gz
                     COMMAND ${SPECTRUM_GZIP} -9 -n -k -f ${file_out}
                     DEPENDS ${file_out}
                     COMMENT "Compressing ${file}"
                     VERBATIM)
  list(APPEND spectrum_gzipped ${file_out}.gz)
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${spectrum_gzipped})
install(FILES ${spectrum_out}/man/spectrum.1.gz ${spectrum_out}/man/spectrum-render.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian's machine-readable copyright and the changelog, in /usr/share/doc/spectrum.
install(FILES ${spectrum_data}/debian/copyright ${spectrum_out}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB (from the build tree) makes spectrum_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spectrum)
set(CPACK_PACKAGE_VENDOR "Spectrum developers")
set(CPACK_PACKAGE_CONTACT "${SPECTRUM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Spectrum plays one audio file (MP3, WAV, AIFF, FLAC, Ogg Vorbis or Opus) on\n\
the default sound output and shows a tiny window with a live 16-band\n\
LED-style meter of what is playing. spectrum-render computes the same meter\n\
without a display or sound server and writes its levels as CSV, its frames\n\
as PNG images and a video of the meter with the file's sound (MP4, WebM or\n\
lossless Matroska).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/spectrum-meter/spectrum)
# Library dependencies come from dpkg-shlibdeps. The Qt SVG plugins draw the
# icon but are loaded at run time, so dpkg-shlibdeps cannot see them: the
# package depends on the one that holds them on this release (qt6-svg-plugins
# on Debian 13, libqt6svg6 on Debian 12).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
execute_process(COMMAND dpkg-query -S "*/qt6/plugins/iconengines/libqsvgicon.so"
                OUTPUT_VARIABLE svg_owner RESULT_VARIABLE svg_missing ERROR_QUIET)
string(REGEX MATCH "^[^:]+" svg_plugins "${svg_owner}")
if(svg_missing OR NOT svg_plugins)
  message(FATAL_ERROR "No package holds the Qt SVG icon plugin: run scripts/install-deps.sh build")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${svg_plugins})
# Qt's Wayland platform plugin, also loaded at run time: without it the player
# runs through XWayland on a Wayland desktop, which works but loses its app id.
# The GTK platform theme gives the desktop's own file dialog, and Qt's
# translations Qt's own dialog in the user's language (Qt's libraries
# recommend both as well; named here so that the player does not depend on it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "pulseaudio | pipewire-pulse, qt6-wayland, qt6-gtk-platformtheme, qt6-translations-l10n")
include(CPack)
