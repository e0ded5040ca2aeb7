# Cross-compiles the 64-bit build with clang and lld for mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(GLINTWORK_TRIPLE x86_64-w64-mingw32)
set(GLINTWORK_COMPILER clang)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
