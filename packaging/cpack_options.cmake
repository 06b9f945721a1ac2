# SPDX-License-Identifier: MIT
# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PENDRALL_DEBIAN_LAYOUT)
  message(FATAL_ERROR "The .deb needs a build configured with -DPENDRALL_DEBIAN_LAYOUT=ON, which puts the "
                      "program in /usr/games; ./dev.sh deb makes one.")
endif()
