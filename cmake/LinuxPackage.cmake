# `cmake --install` on Linux: the two programs and what a system needs of them, where a Debian system looks for
# them; and the two Debian packages made of exactly that (`scripts/package`, with CPack's DEB generator):
# velt4on-cli (install component `cli`: the command-line program, its manual page, the udev rule and the shell
# completion; no Qt, for machines without a desktop) and velt4on-update (component `window`: the window and
# what a desktop shows of it), which depends on the first for the rule.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  install(TARGETS velt4on-update velt4on-cli RUNTIME DESTINATION bin)
  return()
endif()

include(GNUInstallDirs)

set(VELT4ON_APP_ID org.velt4on.update)
set(VELT4ON_DIST ${CMAKE_SOURCE_DIR}/dist/linux)
set(VELT4ON_DIST_BUILD ${CMAKE_BINARY_DIR}/dist)
# Relative to the prefix, so /usr/lib/udev/rules.d in the package (the same directory as /lib/udev/rules.d
# on a merged-/usr Debian). A build installed elsewhere has its rule copied by hand (README).
set(VELT4ON_UDEV_RULES_DIR lib/udev/rules.d CACHE STRING "Where the udev rule is installed")
set(VELT4ON_PACKAGE_MAINTAINER "The velt4on-update developers <velt4on-update@velt4on.invalid>"
    CACHE STRING "The Maintainer field of the Debian packages")
# bash-completion loads a command's completion on demand from this directory, by the command's name.
set(VELT4ON_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
set(VELT4ON_BASH_COMPLETION ${VELT4ON_DIST}/velt4on-cli.bash)

install(TARGETS velt4on-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${VELT4ON_DIST}/70-velt4on.rules DESTINATION ${VELT4ON_UDEV_RULES_DIR} COMPONENT cli)
install(FILES ${VELT4ON_BASH_COMPLETION} DESTINATION ${VELT4ON_BASH_COMPLETION_DIR} RENAME velt4on-cli
        COMPONENT cli)

install(TARGETS velt4on-update RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
install(FILES ${VELT4ON_DIST}/${VELT4ON_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT window)
install(FILES ${VELT4ON_DIST}/${VELT4ON_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT window)
install(FILES ${VELT4ON_DIST}/${VELT4ON_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT window)

# Debian keeps manual pages and changelogs compressed, without a time stamp in the gzip header.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VELT4ON_COMPRESSED ${VELT4ON_DIST_BUILD}/changelog.gz)
add_custom_command(
  OUTPUT ${VELT4ON_DIST_BUILD}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${VELT4ON_DIST}/changelog > ${VELT4ON_DIST_BUILD}/changelog.gz
  DEPENDS ${VELT4ON_DIST}/changelog
  VERBATIM)
foreach(page_component velt4on-update:window velt4on-cli:cli)
  string(REPLACE ":" ";" page_component ${page_component})
  list(GET page_component 0 page)
  list(GET page_component 1 component)
  configure_file(${VELT4ON_DIST}/${page}.1.in ${VELT4ON_DIST_BUILD}/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${VELT4ON_DIST_BUILD}/${page}.1.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${VELT4ON_DIST_BUILD}/${page}.1 > ${VELT4ON_DIST_BUILD}/${page}.1.gz
    DEPENDS ${VELT4ON_DIST_BUILD}/${page}.1
    VERBATIM)
  list(APPEND VELT4ON_COMPRESSED ${VELT4ON_DIST_BUILD}/${page}.1.gz)
  install(FILES ${VELT4ON_DIST_BUILD}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  # Every package carries its own copyright file and changelog, in a folder named after the package.
  install(FILES ${VELT4ON_DIST}/copyright ${VELT4ON_DIST_BUILD}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${page} COMPONENT ${component})
endforeach()
set(VELT4ON_DIST_OUTPUTS ${VELT4ON_COMPRESSED})

# The icon theme's fixed sizes, rendered from the scalable icon where rsvg-convert is at hand.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${VELT4ON_DIST_BUILD}/icons/${size}x${size}/${VELT4ON_APP_ID}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VELT4ON_DIST_BUILD}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${VELT4ON_DIST}/${VELT4ON_APP_ID}.svg
      DEPENDS ${VELT4ON_DIST}/${VELT4ON_APP_ID}.svg
      VERBATIM)
    list(APPEND VELT4ON_DIST_OUTPUTS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT window)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()
add_custom_target(velt4on_dist ALL DEPENDS ${VELT4ON_DIST_OUTPUTS})

# The packages: their dependencies on shared libraries are what the programs link, as dpkg-shlibdeps finds
# them; the rest is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli window)
set(CPACK_PACKAGE_NAME velt4on-update)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${VELT4ON_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELT4ON_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME velt4on-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SOURCE velt4on-update)
# The rule is this package's: it is applied when installed and forgotten when removed.
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA ${VELT4ON_DIST}/postinst ${VELT4ON_DIST}/postrm)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME velt4on-update)
# Qt's own texts (the buttons of its dialogs) come in Russian only with the translations package.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "velt4on-cli (= ${PROJECT_VERSION}), qt6-translations-l10n")

# Each description's first line is the package's summary. The summary CPack would put in front of both is
# left at its default, which it then leaves out.
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "firmware update tool for QOR VELT4ON USB controllers (command line)
velt4on-cli lists the QOR VELT4ON controllers attached over USB and shows
their identity, checks update files, installs new firmware from an update
file after checking it (confirming that the controller came back running
it), and resets a controller; for scripts, production lines and machines
without a desktop. It needs no Qt and no display.

The package also installs the udev rule that lets the user at the local seat
open the controller without root, and the shell completion for bash. The
window for the desktop is in the package velt4on-update.")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "firmware update tool for QOR VELT4ON USB controllers (window)
velt4on-update is a desktop program that watches for a QOR VELT4ON
controller attached over USB, shows its identity, installs new firmware from
an update file after checking it, and resets the controller. Its texts are in
Russian and English.

The command-line program velt4on-cli and the udev rule that lets the user at
the local seat open the controller without root come with the package
velt4on-cli, which this one depends on.")
include(CPack)
