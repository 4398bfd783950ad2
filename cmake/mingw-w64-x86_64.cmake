# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTAMSEL_WINDOWS_DEPS=build-windows-deps/prefix
# The libraries that Debian does not package for MinGW (SDL2, libpng,
# GoogleTest, and the header-only CLI11 and nlohmann-json) come from
# scripts/build-windows-deps.sh, whose prefix is searched before the
# compiler's own sysroot. The host's /usr is never searched: its headers
# break every MinGW compile.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMSEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAMSEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMSEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMSEL_MINGW}-windres)
set(CMAKE_AR ${TAMSEL_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TAMSEL_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

set(TAMSEL_WINDOWS_DEPS "" CACHE PATH "The prefix that scripts/build-windows-deps.sh installed into")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAMSEL_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH ${TAMSEL_WINDOWS_DEPS} /usr/${TAMSEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The pkg-config files of the prefix, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${TAMSEL_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# zlib from libz-mingw-w64-dev: the static archive, not libz.dll.a, so that
# the programs need no zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
