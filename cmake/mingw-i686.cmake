# Cross-compiling for 32-bit Windows (i686) with Debian's MinGW-w64, win32
# thread model: the C++ runtime's locks, one-time initialisation and
# thread-local storage are the Windows API's own.  The POSIX model's runtime
# links winpthread, which needs Windows Vista (GetTickCount64) even in a
# program of one thread.  The win32 model's runtime has no std::mutex or
# std::thread; the program needs neither, and GoogleTest, which builds its
# own locks and threads of the Windows API, is given the one class it makes
# of std::mutex (testing/gtest_notification.h, see the root CMakeLists.txt).
# Everything is linked statically, so the .scr and the test programs need no
# DLL beside them.
#
# Every program's header names Windows 2000 (5.0) as its OS and subsystem
# version, the oldest Windows the .scr's imports allow (the reviewed list,
# resources/windows-imports.txt, says which calls set it).  Below 6.0,
# Windows Vista and later go on giving the program the window frame sizes
# of the older systems.
#
# The target's own libraries (libjpeg) are looked for in
# LUMIVANE_MINGW_PREFIX, where scripts/build-mingw-deps.sh installs them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(mingw i686-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-win32)
set(CMAKE_CXX_COMPILER ${mingw}-g++-win32)
set(CMAKE_RC_COMPILER ${mingw}-windres)

set(LUMIVANE_MINGW_PREFIX "" CACHE PATH "Where the target's own libraries are installed")
set(CMAKE_FIND_ROOT_PATH /usr/${mingw} ${LUMIVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--major-os-version,5,--minor-os-version,0 -Wl,--major-subsystem-version,5,--minor-subsystem-version,0")
# Release programs carry no symbol tables.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Test programs run under Wine, in the build tree's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
