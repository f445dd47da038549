# SPDX-License-Identifier: GPL-3.0-or-later
# add_player_test(NAME COMMAND SCRIPT ARGS... [SERVERS KIND...] [DISPLAYS KIND...] [TIMEOUT S]
#                 [ENVIRONMENT VAR=VALUE...])
# Registers a script that drives the real player (it sources
# tests/support/player-session.sh) once per sound server and display:
#   NAME.pulse, NAME.pipewire                   under X11 (Xvfb)
#   NAME.wayland.pulse, NAME.wayland.pipewire   under Wayland (headless sway)
# SERVERS defaults to "pulse pipewire", DISPLAYS to "x11", TIMEOUT to 60. SERVERS none:
# a case that starts no sound server, registered once as NAME (NAME.wayland).
# A script that ends with status 77 (player-session.sh's skip) is reported as skipped.
function(add_player_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "COMMAND;SERVERS;DISPLAYS;ENVIRONMENT")
  if(NOT arg_SERVERS)
    set(arg_SERVERS pulse pipewire)
  endif()
  if(NOT arg_DISPLAYS)
    set(arg_DISPLAYS x11)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 60)
  endif()
  foreach(display IN LISTS arg_DISPLAYS)
    foreach(server IN LISTS arg_SERVERS)
      set(test ${name})
      set(env ${arg_ENVIRONMENT} E2E_DISPLAY=${display})
      if(NOT display STREQUAL x11)
        string(APPEND test .${display})
      endif()
      if(NOT server STREQUAL none)
        string(APPEND test .${server})
        list(APPEND env E2E_SERVER=${server})
      endif()
      add_test(NAME ${test} COMMAND ${arg_COMMAND})
      set_tests_properties(${test} PROPERTIES TIMEOUT ${arg_TIMEOUT} ENVIRONMENT "${env}"
                                              SKIP_RETURN_CODE 77)
    endforeach()
  endforeach()
endfunction()
