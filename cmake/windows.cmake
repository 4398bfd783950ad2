# The Windows build (make windows): tamsel.exe and tamsel-blk.exe cross-built
# with MinGW-w64 (cmake/mingw-w64-x86_64.cmake), each one static program
# that needs only the DLLs every Windows has; their unit tests, run through
# Wine; the zip and the installer (packaging/windows/). Included from
# CMakeLists.txt after the rooms' libraries, in place of the Linux programs;
# the source lists are the top-level CMakeLists.txt's.
#
# Takes from a host build of this source (as the web page does):
#   TAMSEL_FONT_SOURCE   its generated/font_data.cpp (the font_source target)
#   TAMSEL_ICON_FOLDER   its packaging/icons (the tamsel_icons target)

set(TAMSEL_ICON_FOLDER "" CACHE PATH "packaging/icons of a host build (its tamsel_icons target)")
if(NOT EXISTS "${TAMSEL_ICON_FOLDER}/256x256/apps/tamsel.png")
  message(FATAL_ERROR "The Windows build needs TAMSEL_ICON_FOLDER: the packaging/icons folder of a host build")
endif()

# One .exe each: the C and C++ runtimes, winpthreads, SDL2, libpng and zlib
# are linked in.
add_link_options(-static -static-libgcc -static-libstdc++)

find_package(PNG REQUIRED)
find_package(CLI11 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Debian's Python")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# --- The icon, the manifest and the version information -------------------
set(WINDOWS_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/windows)
set(ICON_FILE ${CMAKE_BINARY_DIR}/tamsel.ico)
set(ICON_PICTURES "")
foreach(size 16 32 48 64 128 256)
  list(APPEND ICON_PICTURES ${TAMSEL_ICON_FOLDER}/${size}x${size}/apps/tamsel.png)
endforeach()
add_custom_command(
  OUTPUT ${ICON_FILE}
  COMMAND Python3::Interpreter ${WINDOWS_PACKAGING}/make_ico.py ${ICON_FILE} ${ICON_PICTURES}
  DEPENDS ${WINDOWS_PACKAGING}/make_ico.py ${ICON_PICTURES}
  COMMENT "The Windows icon, from the host build's icons")
add_custom_target(tamsel_ico DEPENDS ${ICON_FILE})

# windows_resources(TARGET "DESCRIPTION"): TARGET.exe gets the icon, a
# manifest and version information.
function(windows_resources target description)
  set(PROGRAM ${target})
  set(DESCRIPTION ${description})
  set(MANIFEST_FILE ${CMAKE_BINARY_DIR}/resources/${target}.manifest)
  configure_file(${WINDOWS_PACKAGING}/program.manifest ${MANIFEST_FILE} @ONLY)
  configure_file(${WINDOWS_PACKAGING}/program.rc.in ${CMAKE_BINARY_DIR}/resources/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  set_property(SOURCE ${CMAKE_BINARY_DIR}/resources/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${ICON_FILE}
                                                                                             ${MANIFEST_FILE})
  add_dependencies(${target} tamsel_ico)
endfunction()

# --- tamsel-blk.exe: a console program --------------------------------------
include(${CMAKE_SOURCE_DIR}/cmake/tamsel_blk.cmake)
windows_resources(tamsel-blk "Tamsel block files to and from PNG pictures and palette files")

# --- tamsel.exe: a windowed program (no console of its own) ---------------
# Plain main: SDL2main is not linked (main.cpp does not include SDL).
add_library(tamsel_sdl OBJECT ${SDL_SOURCES})
target_link_libraries(tamsel_sdl PRIVATE tamsel_devices SDL2::SDL2-static)
add_executable(tamsel WIN32 app/main.cpp)
target_link_libraries(tamsel PRIVATE tamsel_app tamsel_devices tamsel_sdl SDL2::SDL2-static)
windows_resources(tamsel "Tamsel, the block editor of Korrin")

# The benchmark's pair: the editor with the backend's timing log, and a bare
# SDL window built the same way (bench/window/).
add_library(tamsel_sdl_timed OBJECT ${SDL_SOURCES})
target_compile_definitions(tamsel_sdl_timed PRIVATE TAMSEL_TIMING)
target_link_libraries(tamsel_sdl_timed PRIVATE tamsel_devices SDL2::SDL2-static)
add_executable(tamsel_timed WIN32 app/main.cpp)
target_link_libraries(tamsel_timed PRIVATE tamsel_app tamsel_devices tamsel_sdl_timed SDL2::SDL2-static)
add_executable(bare_window WIN32 bench/window/bare_window.c)
target_compile_definitions(bare_window PRIVATE SDL_MAIN_HANDLED) # plain main, as the editor's
target_link_libraries(bare_window PRIVATE SDL2::SDL2-static)

# The programs stripped, as they are shipped.
set_target_properties(tamsel tamsel-blk PROPERTIES LINK_FLAGS_RELEASE -s)

# --- Unit tests, run through Wine by CTest --------------------------------
# The tests that start the programs or make POSIX files (named pipes, modes,
# owners, links, a full disk) stay with the Linux build; the Windows save
# cases are tests/windows/.
enable_testing()
if(TAMSEL_TESTS)
  find_package(GTest REQUIRED)
  set(TAMSEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "The Wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/windows/wine_run.sh ${TAMSEL_WINE_PREFIX})
  find_package(ZLIB REQUIRED)
  set(WINDOWS_UNIT_SOURCES ${TEST_SOURCES})
  list(REMOVE_ITEM WINDOWS_UNIT_SOURCES ${POSIX_TEST_SOURCES})
  add_executable(tamsel_tests ${WINDOWS_UNIT_SOURCES} ${WINDOWS_TEST_SOURCES})
  target_link_libraries(tamsel_tests PRIVATE tamsel_blk_parts tamsel_core tamsel_scripted GTest::gtest
                                             GTest::gtest_main ZLIB::ZLIB nlohmann_json::nlohmann_json)
  # The programs' manifest, so that the tests run in the same code page (UTF-8).
  windows_resources(tamsel_tests "Tamsel unit tests")
  # Starts a program as Explorer does, for the tests of a start without a
  # console (tests/windows/run_windows_tests.sh).
  add_executable(start_without_console ${WINDOWS_TOOL_SOURCES})
  target_link_options(start_without_console PRIVATE -municode)
  include(GoogleTest)
  # Listed when CTest runs (the Wine prefix is made by then), not at build time.
  gtest_discover_tests(tamsel_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
endif()

# --- The zip and the installer (packaging/windows/) --------------------------
include(${WINDOWS_PACKAGING}/packaging.cmake)
