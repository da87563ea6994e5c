# Installing the game. The installed layout is the one the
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

if(SKYHOOP_TESTS)
  # What a player gets from an install: valid desktop entry and metadata,
  # the icons, and a program that plays from any directory.
  add_test(NAME Install.InstalledGamePlaysFromAnyDirectory
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-install ${CMAKE_BINARY_DIR})
endif()
