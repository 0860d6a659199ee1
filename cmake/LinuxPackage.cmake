# `cmake --install` on Linux: the program and what a desktop needs of it, where a Debian system looks for
# them; and the Debian package made of exactly that (`scripts/package`, with CPack's DEB generator).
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
    CACHE STRING "The Maintainer field of the Debian package")

install(TARGETS velt4on-update velt4on-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VELT4ON_DIST}/${VELT4ON_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELT4ON_DIST}/${VELT4ON_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VELT4ON_DIST}/${VELT4ON_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${VELT4ON_DIST}/70-velt4on.rules DESTINATION ${VELT4ON_UDEV_RULES_DIR})
install(FILES ${VELT4ON_DIST}/velt4on-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME velt4on-cli)

# Debian keeps manual pages and changelogs compressed, without a time stamp in the gzip header.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VELT4ON_COMPRESSED ${VELT4ON_DIST_BUILD}/changelog.gz)
add_custom_command(
  OUTPUT ${VELT4ON_DIST_BUILD}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${VELT4ON_DIST}/changelog > ${VELT4ON_DIST_BUILD}/changelog.gz
  DEPENDS ${VELT4ON_DIST}/changelog
  VERBATIM)
foreach(page velt4on-update velt4on-cli)
  configure_file(${VELT4ON_DIST}/${page}.1.in ${VELT4ON_DIST_BUILD}/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${VELT4ON_DIST_BUILD}/${page}.1.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${VELT4ON_DIST_BUILD}/${page}.1 > ${VELT4ON_DIST_BUILD}/${page}.1.gz
    DEPENDS ${VELT4ON_DIST_BUILD}/${page}.1
    VERBATIM)
  list(APPEND VELT4ON_COMPRESSED ${VELT4ON_DIST_BUILD}/${page}.1.gz)
  install(FILES ${VELT4ON_DIST_BUILD}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(VELT4ON_DIST_OUTPUTS ${VELT4ON_COMPRESSED})

install(FILES ${VELT4ON_DIST}/copyright ${VELT4ON_DIST_BUILD}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()
add_custom_target(velt4on_dist ALL DEPENDS ${VELT4ON_DIST_OUTPUTS})

# The package: its dependencies are the shared libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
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
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${VELT4ON_DIST}/postinst)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware update tool for QOR VELT4ON USB controllers")
# CPack puts the summary before this as the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A desktop program that watches for a QOR VELT4ON controller attached over USB,
shows its identity, installs new firmware from an update file after checking
it, and resets the controller.

The package also installs a udev rule that lets the user at the local seat
open the controller without root.")
include(CPack)
