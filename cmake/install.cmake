# Installing and packaging the game. The installed layout is the one the
# program looks for when no --content is given: PREFIX/bin/skyhoop reads
# its content from PREFIX/share/skyhoop. Saves stay in the XDG data
# directory of the player, never beside the program.
include(GNUInstallDirs)

set(SKYHOOP_APP_ID org.skyhoop.Skyhoop)
set(SKYHOOP_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)

# `cmake --install` and the package need only the game, not the tests and
# benchmarks that "all" also builds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS skyhoop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/skyhoop)
install(FILES ${SKYHOOP_PACKAGING}/${SKYHOOP_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SKYHOOP_PACKAGING}/${SKYHOOP_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${SKYHOOP_PACKAGING}/icons/skyhoop.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${SKYHOOP_APP_ID}.svg)
foreach(size 48 64 128 256)
  install(FILES ${SKYHOOP_PACKAGING}/icons/skyhoop_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${SKYHOOP_APP_ID}.png)
endforeach()

# `cpack -G DEB` in a build tree: a package for /usr whose dependencies are
# the distribution's runtime libraries the program links (found by
# dpkg-shlibdeps); the Mesa drivers are only recommended, since a headless
# run draws nothing.
set(CPACK_PACKAGE_NAME skyhoop)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR "The skyhoop developers")
set(CPACK_PACKAGE_CONTACT "The skyhoop developers <developers@skyhoop.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Arcade basketball game: bounce, slam and fly into the basket")
set(CPACK_PACKAGE_DESCRIPTION
    "A basketball player bounces along a level; a tap jumps it forward and slams it down. Well-timed slams raise a streak, trampolines launch it, and a final trampoline sends it into the basket for the dunk.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libepoxy opens the GL and EGL libraries itself, so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)

if(SKYHOOP_TESTS)
  # What a player gets from an install: valid desktop entry and metadata,
  # the icons, and a program that plays from any directory.
  add_test(NAME Install.InstalledGamePlaysFromAnyDirectory
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-install ${CMAKE_BINARY_DIR})
endif()
