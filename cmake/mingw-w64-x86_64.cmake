# Cross build for 64-bit Windows with MinGW-w64, whose programs CTest runs under Wine.
#   cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSDB_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread flavour: GoogleTest needs std::mutex, which this compiler's win32 flavour lacks.
set(CMAKE_C_COMPILER ${TESSDB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSDB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSDB_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSDB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime (libgcc, libstdc++, winpthread) is linked into the DLL and into every
# program, so that nothing but the system's own DLLs and tessdb.dll has to be found at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Wine runs the programs: the tests' discovery and the tests themselves. Its prefix lives in the
# build tree unless one is given, so that a fresh machine sets it up there on the first start.
# The server is named directly: Debian's wrapper script starts it without any persistence, so
# that every test, each in a process of its own, would wait seconds for a new one.
find_program(TESSDB_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(TESSDB_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TESSDB_WINE AND TESSDB_WINESERVER)
  if(DEFINED ENV{WINEPREFIX})
    set(TESSDB_WINEPREFIX $ENV{WINEPREFIX})
  else()
    set(TESSDB_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${TESSDB_WINEPREFIX} WINESERVER=${TESSDB_WINESERVER}
      WINEDEBUG=-all WINE=${TESSDB_WINE} sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
