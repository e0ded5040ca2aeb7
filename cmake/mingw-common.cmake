# What both compilers for the mingw-w64 targets share: mingw-w64's headers and
# libraries, its binutils, and Wine to run the tests. GLINTWORK_COMPILER picks
# GCC's -posix drivers (the default) or clang with lld.
if(NOT GLINTWORK_COMPILER)
  set(GLINTWORK_COMPILER gcc)
endif()
if(GLINTWORK_COMPILER STREQUAL "gcc")
  set(CMAKE_C_COMPILER ${GLINTWORK_TRIPLE}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${GLINTWORK_TRIPLE}-g++-posix)
elseif(GLINTWORK_COMPILER STREQUAL "clang")
  include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
else()
  message(FATAL_ERROR "GLINTWORK_COMPILER is gcc or clang, not ${GLINTWORK_COMPILER}")
endif()
set(CMAKE_RC_COMPILER ${GLINTWORK_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${GLINTWORK_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(GLINTWORK_OBJDUMP ${GLINTWORK_TRIPLE}-objdump CACHE STRING "objdump for the target")

# Test programs run under Wine; scripts/wine-run.sh picks the private prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
