# The browser build: the same sources, compiled by Emscripten against the
# libraries scripts/web built from Debian's source packages (in
# SKYHOOP_WEB_DEPS), linked into one page in SKYHOOP_WEB_OUT.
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

file(GLOB_RECURSE SKYHOOP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER SKYHOOP_SOURCES EXCLUDE REGEX ".*/src/app/main\\.cpp$")

add_executable(skyhoop ${SKYHOOP_SOURCES} ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_include_directories(skyhoop PRIVATE ${CMAKE_SOURCE_DIR}/src)
# Header-only libraries come from the system's include folder, after
# Emscripten's own, so its libc++ and GL headers win.
target_include_directories(skyhoop SYSTEM PRIVATE ${SKYHOOP_WEB_DEPS}/include
  ${SKYHOOP_WEB_DEPS}/include/bullet ${SKYHOOP_WEB_DEPS}/include/SDL2)
target_compile_options(skyhoop PRIVATE "SHELL:-idirafter /usr/include" "SHELL:-idirafter /usr/include/stb")
target_compile_definitions(skyhoop PRIVATE GLM_ENABLE_EXPERIMENTAL FMT_HEADER_ONLY
  SKYHOOP_SOURCE_DIR="/")
target_link_libraries(skyhoop PRIVATE ${SKYHOOP_WEB_DEPS}/lib/libSDL2.a
  ${SKYHOOP_WEB_DEPS}/lib/libsqlite3.a ${SKYHOOP_WEB_DEPS}/lib/libBulletDynamics.a
  ${SKYHOOP_WEB_DEPS}/lib/libBulletCollision.a ${SKYHOOP_WEB_DEPS}/lib/libLinearMath.a)
set(SKYHOOP_WEB_PRE ${CMAKE_SOURCE_DIR}/web/pre.js)
target_link_options(skyhoop PRIVATE ${SKYHOOP_WEB_FLAGS}
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sEXIT_RUNTIME=0 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  -sEXPORTED_FUNCTIONS=_main,_skyhoop_probe
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,UTF8ToString
  -lopenal -lidbfs.js
  --pre-js ${SKYHOOP_WEB_PRE}
  --preload-file ${CMAKE_SOURCE_DIR}/content@/content
  --exclude-file "*/LICENSE*")
set_target_properties(skyhoop PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${SKYHOOP_WEB_OUT}
  LINK_DEPENDS "${SKYHOOP_WEB_PRE}")

# The page around the program: its HTML, the manifest, the icon and the
# service worker that lets it start offline.
file(GLOB SKYHOOP_WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/page/*)
add_custom_command(TARGET skyhoop POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${SKYHOOP_WEB_PAGE_FILES} ${SKYHOOP_WEB_OUT}/
  VERBATIM)
