# The browser build: the same sources and layers as the desktop, compiled
# by Emscripten against the libraries scripts/web built from Debian's
# source packages (in SKYHOOP_WEB_DEPS), linked into one page in
# SKYHOOP_WEB_OUT.
set(SKYHOOP_WEB_DEPS "" CACHE PATH "Prefix of the libraries built for the browser")
set(SKYHOOP_WEB_OUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page's files go")
if(NOT EXISTS "${SKYHOOP_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "SKYHOOP_WEB_DEPS (${SKYHOOP_WEB_DEPS}) holds no SDL2 built for the browser: run scripts/web")
endif()

# Wasm exceptions: the content loader catches the JSON library's errors.
# Tail calls: the routines' coroutines hand over to each other.
set(SKYHOOP_WEB_FLAGS -fwasm-exceptions -mtail-call)
add_compile_options(${SKYHOOP_WEB_FLAGS}
  # Its libc++ has coroutines only as <experimental/coroutine>, which the
  # shim includes knowingly.
  -Wno-deprecated-experimental-coroutine)

# Header-only libraries (glm, fmt, nlohmann-json, CLI11, stb) come from the
# system's include folder, searched after Emscripten's own, so its libc++
# and GL headers win. fmt is used header-only.
add_library(skyhoop_platform INTERFACE)
target_include_directories(skyhoop_platform INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(skyhoop_platform INTERFACE "SHELL:-idirafter /usr/include")
target_compile_definitions(skyhoop_platform INTERFACE GLM_ENABLE_EXPERIMENTAL FMT_HEADER_ONLY)

add_library(skyhoop_system INTERFACE)
target_include_directories(skyhoop_system SYSTEM INTERFACE ${SKYHOOP_WEB_DEPS}/include
  ${SKYHOOP_WEB_DEPS}/include/bullet ${SKYHOOP_WEB_DEPS}/include/SDL2)
target_compile_options(skyhoop_system INTERFACE "SHELL:-idirafter /usr/include/stb")
target_link_libraries(skyhoop_system INTERFACE ${SKYHOOP_WEB_DEPS}/lib/libSDL2.a
  ${SKYHOOP_WEB_DEPS}/lib/libsqlite3.a ${SKYHOOP_WEB_DEPS}/lib/libBulletDynamics.a
  ${SKYHOOP_WEB_DEPS}/lib/libBulletCollision.a ${SKYHOOP_WEB_DEPS}/lib/libLinearMath.a)

set(SKYHOOP_GAME_SOURCES)
foreach(folder util feedback camera economy bounce flight hud flow)
  file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  list(APPEND SKYHOOP_GAME_SOURCES ${folder_sources})
endforeach()
file(GLOB_RECURSE SKYHOOP_ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/engine/*.cpp)
file(GLOB SKYHOOP_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)

add_library(skyhoop_engine OBJECT ${SKYHOOP_ENGINE_SOURCES})
target_link_libraries(skyhoop_engine PUBLIC skyhoop_platform PRIVATE skyhoop_system)

# The sounds a page keeps between visits are named by what made them: a
# hash of the synthesis's sources and of the compiler (whose maths library
# it calls), so that a change to either makes them again.
set(SKYHOOP_SYNTH_SOURCES synth.h synth.cpp synth_clips.h synth_effects.cpp synth_music.cpp)
list(TRANSFORM SKYHOOP_SYNTH_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/engine/audio/)
set(SKYHOOP_SYNTH_HASHES "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
foreach(file ${SKYHOOP_SYNTH_SOURCES})
  file(SHA256 ${file} hash)
  string(APPEND SKYHOOP_SYNTH_HASHES " ${hash}")
endforeach()
string(SHA256 SKYHOOP_SYNTH_KEY "${SKYHOOP_SYNTH_HASHES}")
string(SUBSTRING ${SKYHOOP_SYNTH_KEY} 0 16 SKYHOOP_SYNTH_KEY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SKYHOOP_SYNTH_SOURCES})
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/skyhoop_synth_key.h
  CONTENT "#define SKYHOOP_SYNTH_KEY \"${SKYHOOP_SYNTH_KEY}\"\n")
target_include_directories(skyhoop_engine PRIVATE ${CMAKE_BINARY_DIR}/generated)
add_library(skyhoop_game OBJECT ${SKYHOOP_GAME_SOURCES})
target_link_libraries(skyhoop_game PUBLIC skyhoop_platform)
add_library(skyhoop_app OBJECT ${SKYHOOP_APP_SOURCES})
target_link_libraries(skyhoop_app PUBLIC skyhoop_platform)

# The same few heavy headers open almost every file: compile them once.
foreach(layer engine game app)
  target_precompile_headers(skyhoop_${layer} PRIVATE <vector> <string> <memory> <functional> <map>
    <glm/glm.hpp> <glm/gtc/quaternion.hpp> <fmt/format.h>
    ${CMAKE_SOURCE_DIR}/src/platform/schema.h ${CMAKE_SOURCE_DIR}/src/platform/world.h)
endforeach()

add_executable(skyhoop)
target_link_libraries(skyhoop PRIVATE skyhoop_app skyhoop_game skyhoop_engine skyhoop_system)
set(SKYHOOP_WEB_PRE ${CMAKE_SOURCE_DIR}/web/pre.js)
target_link_options(skyhoop PRIVATE ${SKYHOOP_WEB_FLAGS}
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sEXIT_RUNTIME=0 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  -sEXPORTED_FUNCTIONS=_main,_skyhoop_probe,_skyhoop_kept_buffer,_skyhoop_kept_filled,_skyhoop_kept_done
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,UTF8ToString
  -lopenal -lidbfs.js
  --pre-js ${SKYHOOP_WEB_PRE}
  --preload-file ${CMAKE_SOURCE_DIR}/content@/content)
set_target_properties(skyhoop PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${SKYHOOP_WEB_OUT}
  LINK_DEPENDS "${SKYHOOP_WEB_PRE}")

# The page around the program: its HTML and script, the manifest, the icon
# and the service worker that lets it start offline.
# Copied on every build, not only when the program links: an edit to the
# page or the worker alone must reach the served folder too.
file(GLOB SKYHOOP_WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/page/*)
add_custom_target(skyhoop_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SKYHOOP_WEB_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SKYHOOP_WEB_PAGE_FILES} ${SKYHOOP_WEB_OUT}/
  VERBATIM)
