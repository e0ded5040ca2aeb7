# Clang and lld for a mingw-w64 target, with GCC's libstdc++, libgcc and
# startup files (the same runtime the GCC build links). Included by
# mingw-common.cmake when GLINTWORK_COMPILER is clang.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${GLINTWORK_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${GLINTWORK_TRIPLE})
# The archiver and objcopy of the mingw-w64 binutils that the GCC build uses,
# so that both builds archive and strip with the same tools rather than with
# whichever ones CMake finds first for a clang without a prefix.
set(CMAKE_AR ${GLINTWORK_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${GLINTWORK_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${GLINTWORK_TRIPLE}-objcopy CACHE FILEPATH "")
set(CMAKE_STRIP ${GLINTWORK_TRIPLE}-strip CACHE FILEPATH "")

# The clang driver does not find Debian's GCC for this target (its folder is
# named "12-posix", not a version), so ask GCC where it keeps its files.
execute_process(COMMAND ${GLINTWORK_TRIPLE}-gcc-posix -print-file-name=crtbegin.o
                OUTPUT_VARIABLE gcc_crtbegin OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE gcc_rc)
if(NOT gcc_rc EQUAL 0 OR NOT IS_ABSOLUTE "${gcc_crtbegin}")
  message(FATAL_ERROR "clang needs GCC's runtime for ${GLINTWORK_TRIPLE}: install g++-mingw-w64 (posix)")
endif()
get_filename_component(gcc_dir "${gcc_crtbegin}" DIRECTORY)
set(gcc_cxx_include "${gcc_dir}/include/c++")
if(NOT EXISTS "${gcc_cxx_include}/${GLINTWORK_TRIPLE}")
  message(FATAL_ERROR "libstdc++'s headers are not in ${gcc_cxx_include}")
endif()

# libstdc++'s headers, after the project's own and before the C library's.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${gcc_cxx_include} ${gcc_cxx_include}/${GLINTWORK_TRIPLE} ${gcc_cxx_include}/backward)
# -B: GCC's own crtbegin.o and crtend.o rather than mingw-w64's, which on
# i686 do not register .eh_frame, so that every C++ exception would abort.
# -L: libstdc++, libgcc and libgcc_eh. -lpthread: the posix libstdc++ calls
# winpthread, which GCC's driver adds by itself and clang's does not.
set(link_init "-fuse-ld=lld -B${gcc_dir}/ -L${gcc_dir} -lpthread")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "${link_init}")
endforeach()
