# Cross-compiles for Windows x64 with Debian's mingw-w64, posix thread model (std::thread and
# std::mutex need it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZYTH_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZYTH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZYTH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZYTH_MINGW_TRIPLE}-windres)

# Search only the mingw sysroot for libraries and headers, so nothing of the Linux host leaks
# into the Windows build; programs still come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZYTH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
