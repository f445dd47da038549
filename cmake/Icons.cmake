# SPDX-License-Identifier: GPL-3.0-or-later
# The launcher's icon as PNG at the sizes desktops look up in the hicolor
# theme, rendered at build time from the one SVG (no PNG is kept in the
# sources), and installed beside the scalable one.
find_program(SPECTRUM_RSVG_CONVERT rsvg-convert REQUIRED)
set(spectrum_icon_svg ${PROJECT_SOURCE_DIR}/data/${SPECTRUM_DESKTOP_ID}.svg)
set(spectrum_icon_pngs)
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
  set(png ${PROJECT_BINARY_DIR}/data/icons/${size}x${size}/${SPECTRUM_DESKTOP_ID}.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data/icons/${size}x${size}
                     COMMAND ${SPECTRUM_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
                             ${spectrum_icon_svg}
                     DEPENDS ${spectrum_icon_svg}
                     COMMENT "Rendering the ${size} x ${size} icon"
                     VERBATIM)
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  list(APPEND spectrum_icon_pngs ${png})
endforeach()
add_custom_target(icon_pngs ALL DEPENDS ${spectrum_icon_pngs})
