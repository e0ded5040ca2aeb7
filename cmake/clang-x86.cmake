# Cross-compiles the 32-bit build with clang and lld for mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(GLINTWORK_TRIPLE i686-w64-mingw32)
set(GLINTWORK_COMPILER clang)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
