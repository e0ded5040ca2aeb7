# The release DLL as users get it: only the code that its one export reaches,
# built for size, stripped, with its debug information in a file of its own
# beside it in the build folder (never in the archive).
#   glintwork_lean_release(<dll target> <library>... SPEED_SOURCES <source>...)
# The libraries are those whose objects go into the DLL; the speed sources
# keep the release build's own optimisation for speed: the font hook's path,
# which runs for every font that any thread of the host creates.
function(glintwork_lean_release dll)
  cmake_parse_arguments(L "" "" "SPEED_SOURCES" ${ARGN})
  if(MSVC)
    # /Gy and /Gw: a COMDAT per function and datum, which /OPT:REF drops when
    # unreached; /Zi with /DEBUG puts the debug information in the PDB.
    set(compile /Gy /Gw /Zi)
    set(size_option /O1)
    set(speed_option /O2)
  else()
    # A section per function and datum, which --gc-sections drops when
    # unreached; -g for the separate debug file (it changes no code).
    set(compile -ffunction-sections -fdata-sections -g)
    set(size_option -Os)
    set(speed_option -O2)
  endif()
  # The level that the release flags give (-O3 with GCC's defaults), so that
  # the hook's code is compiled exactly as before.
  string(REGEX MATCH "[-/]O[0-9xt]" release_level "${CMAKE_CXX_FLAGS_RELEASE}")
  if(release_level)
    set(speed_option ${release_level})
  endif()
  # For C and C++ only: the DLL's resource scripts are compiled with the
  # target's options too.
  foreach(library ${dll} ${L_UNPARSED_ARGUMENTS})
    target_compile_options(${library} PRIVATE "$<$<COMPILE_LANGUAGE:C,CXX>:${compile}>"
                           "$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CONFIG:Release>>:${size_option}>")
  endforeach()
  # Source options come after the target's on the command line: the last wins.
  set_source_files_properties(${L_SPEED_SOURCES} PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:${speed_option}>)

  if(MSVC)
    target_link_options(${dll} PRIVATE /DEBUG /OPT:REF /OPT:ICF)
    return()
  endif()
  target_link_options(${dll} PRIVATE -Wl,--gc-sections)
  # The GNU runtime's default terminate handler names the uncaught exception's
  # type on stderr, which a host's plug-in does not have, and brings the whole
  # C++ demangler for it (about 45 KiB); this one only ends the process. Its
  # helpers that raise the library's errors bring a second, reference-counted
  # string implementation (about 85 KiB of the x86 DLL); these raise an error
  # with the same text.
  target_sources(${dll} PRIVATE ${PROJECT_SOURCE_DIR}/src/host/TerminateHandler.cpp
                 ${PROJECT_SOURCE_DIR}/src/host/RuntimeErrors.cpp)

  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy of the toolchain is needed to split the DLL's debug information")
  endif()
  # The debug file first, then the DLL stripped of everything but a link to
  # it (its name and checksum), which debuggers follow.
  add_custom_command(TARGET ${dll} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${dll}> $<TARGET_FILE_NAME:${dll}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE_NAME:${dll}>.debug
            $<TARGET_FILE_NAME:${dll}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${dll}>
    COMMENT "Moving the debug information of ${dll} into a file of its own and stripping the DLL"
    VERBATIM)
endfunction()
