# The program as the desktop knows it: what `make install` (cmake --install)
# puts under the prefix, and the Debian package `make deb` makes of the same
# files with CPack. Everything installed is made here at build time; the
# installed program reads nothing from the source or build tree.
include(GNUInstallDirs)
# Installing builds nothing: `make install` builds first, and CPack (which
# runs the preinstall target) must not build the whole suite in a test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# The desktop's name for the program: the launcher's file name, the icon's,
# the metadata's id and the window's class (X11 WM_CLASS, the Wayland app id)
# are all this, so the desktop groups the window under its launcher.
set(TOVANEL_APP_ID "io.github.tovanel.tovanel" CACHE STRING
    "Reverse-DNS id of the launcher, icon, metadata and window class")
# The code's licence as an SPDX expression; the text's is CC-BY-4.0 beside it.
set(TOVANEL_CODE_LICENSE "LicenseRef-unconfirmed" CACHE STRING
    "SPDX licence of the program's code (the text is CC-BY-4.0)")
set(TOVANEL_HOMEPAGE "https://github.com/tovanel/tovanel" CACHE STRING "The project's home page")
set(TOVANEL_SCREENSHOT_URL "https://raw.githubusercontent.com/tovanel/tovanel/main/docs" CACHE STRING
    "Where the README's pictures (docs/*.png) are published, for the metadata")
set(TOVANEL_MAINTAINER "Tovanel developers <tovanel@invalid>" CACHE STRING "The Debian package's maintainer")

target_compile_definitions(tovanel PRIVATE
  TOVANEL_VERSION="${TOVANEL_VERSION}" TOVANEL_APP_ID="${TOVANEL_APP_ID}")

# The icon: icon 101's art (resources/program-icon.art) at 32 x 32 and scaled
# without blurring to 64, 128 and 256, as hicolor PNGs.
add_executable(tovanel-icon tools/icon/icon_main.cpp)
target_link_libraries(tovanel-icon PRIVATE tools_icon)
set(TOVANEL_ICON_SIZES 32 64 128 256)
set(TOVANEL_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(TOVANEL_ICON_FILES "")
foreach(size ${TOVANEL_ICON_SIZES})
  list(APPEND TOVANEL_ICON_FILES ${TOVANEL_ICON_DIR}/${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${TOVANEL_ICON_FILES}
  COMMAND tovanel-icon ${CMAKE_SOURCE_DIR}/resources/program-icon.art ${TOVANEL_ICON_DIR} ${TOVANEL_ICON_SIZES}
  DEPENDS tovanel-icon ${CMAKE_SOURCE_DIR}/resources/program-icon.art
  COMMENT "Drawing the desktop's icons"
  VERBATIM)

# The launcher, the metadata, the manual page and the copyright notice, from
# dist/ with the values above.
set(TOVANEL_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(TOVANEL_DESKTOP_FILE ${TOVANEL_DIST_DIR}/${TOVANEL_APP_ID}.desktop)
set(TOVANEL_METAINFO_FILE ${TOVANEL_DIST_DIR}/${TOVANEL_APP_ID}.metainfo.xml)
configure_file(dist/tovanel.desktop.in ${TOVANEL_DESKTOP_FILE} @ONLY)
configure_file(dist/tovanel.metainfo.xml.in ${TOVANEL_METAINFO_FILE} @ONLY)
configure_file(dist/tovanel.1.in ${TOVANEL_DIST_DIR}/tovanel.1 @ONLY)
configure_file(dist/copyright.in ${TOVANEL_DIST_DIR}/copyright @ONLY)
add_custom_command(
  OUTPUT ${TOVANEL_DIST_DIR}/tovanel.1.gz
  COMMAND gzip -9 -n -c ${TOVANEL_DIST_DIR}/tovanel.1 > ${TOVANEL_DIST_DIR}/tovanel.1.gz
  DEPENDS ${TOVANEL_DIST_DIR}/tovanel.1
  COMMENT "Compressing the manual page")
add_custom_target(tovanel_desktop_files ALL DEPENDS ${TOVANEL_ICON_FILES} ${TOVANEL_DIST_DIR}/tovanel.1.gz)

install(TARGETS tovanel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TOVANEL_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TOVANEL_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${TOVANEL_ICON_SIZES})
  install(FILES ${TOVANEL_ICON_DIR}/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${TOVANEL_APP_ID}.png)
endforeach()
install(FILES ${TOVANEL_DIST_DIR}/tovanel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TOVANEL_DIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: the files above under /usr. Its dependencies are the
# packages of the shared libraries the program links (dpkg-shlibdeps) and the
# faces it draws with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovanel)
set(CPACK_PACKAGE_VERSION ${TOVANEL_VERSION})
set(CPACK_PACKAGE_VENDOR "Tovanel")
set(CPACK_PACKAGE_CONTACT ${TOVANEL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader for a pointed Hebrew text")
set(CPACK_PACKAGE_DESCRIPTION
    "Tovanel (Vowels) shows the twelve books from Hosea to Malachi, printed\n\
with their vowel points and laid out right to left: pages, contents with\n\
bookmarks, a search that ignores the points, and copying as Rich Text.\n\
The text is from the Open Scriptures Hebrew Bible, CC BY 4.0.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TOVANEL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, culmus, fonts-sil-ezra")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
include(CPack)
