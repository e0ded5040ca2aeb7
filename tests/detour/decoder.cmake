# Decoder tests: a table of tricky encodings per architecture.
glintwork_add_test(NAME decoder_tests SOURCES DecoderTest.cpp LIBS detour)
target_include_directories(decoder_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/detour)

# Agreement with objdump needs the mingw-w64 toolchain's objdump and GNU
# assembler, and compares on Wine's DLLs: the MSVC build has none of them and
# runs the table above alone.
if(NOT GLINTWORK_OBJDUMP)
  return()
endif()

# Agreement with objdump on real code: the project's own binaries and Wine's
# system DLLs of this architecture. Each binary gets a listing made on the
# Linux side (a fixture), then the decoder checks it under Wine.
add_executable(decoder_objdump_tests DecoderObjdumpTest.cpp ObjdumpListing.cpp)
target_link_libraries(decoder_objdump_tests PRIVATE gtest detour)
target_include_directories(decoder_objdump_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/detour)

if(GLINTWORK_ARCH STREQUAL x64)
  set(wine_dlls /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
else()
  set(wine_dlls /usr/lib/i386-linux-gnu/wine/i386-windows)
endif()
set(GLINTWORK_WINE_DLL_DIR_${GLINTWORK_ARCH} ${wine_dlls} CACHE PATH
    "Wine's ${GLINTWORK_ARCH} system DLLs, disassembled for the decoder's comparison test")
set(GLINTWORK_DECODER_WINE_DLLS
    gdi32 user32 kernelbase ntdll kernel32 comctl32 shell32 ole32 combase
    msvcrt ucrtbase advapi32 rpcrt4 comdlg32 win32u oleaut32 msi jscript
    mshtml msxml3 windowscodecs quartz wined3d d3dx9_36 d2d1
    CACHE STRING "Wine DLLs whose code the decoder is compared on")

set(listings ${CMAKE_BINARY_DIR}/bin/objdump-listings)
# decoder_compare_with_objdump(<name> <binary> [<assembler>]): with an
# assembler, <binary> is assembly source.
function(decoder_compare_with_objdump name binary)
  set(fixture decoder_listing_${GLINTWORK_ARCH}_${name})
  set(assemble)
  if(ARGC GREATER 2)
    set(assemble -DASSEMBLER=${ARGV2})
  endif()
  add_test(NAME ${GLINTWORK_ARCH}.DecoderListing.${name}
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${GLINTWORK_OBJDUMP} -DINPUT=${binary}
                   -DOUTPUT=${listings}/${name}.lst ${assemble}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/ListCode.cmake)
  set_tests_properties(${GLINTWORK_ARCH}.DecoderListing.${name} PROPERTIES FIXTURES_SETUP ${fixture})
  glintwork_run_test(${GLINTWORK_ARCH}.DecoderAgreesWithObjdump.${name} PROGRAM decoder_objdump_tests ARGS ${name}
                     TIMEOUT 120)
  set_tests_properties(${GLINTWORK_ARCH}.DecoderAgreesWithObjdump.${name} PROPERTIES FIXTURES_REQUIRED ${fixture})
endfunction()

# Rare encodings, from our own assembly, through the same comparison.
if(GLINTWORK_ARCH STREQUAL x64)
  set(encodings ${CMAKE_CURRENT_SOURCE_DIR}/Encodings64.s)
else()
  set(encodings ${CMAKE_CURRENT_SOURCE_DIR}/Encodings32.s)
endif()
decoder_compare_with_objdump(encodings ${encodings} ${GLINTWORK_TRIPLE}-as)
decoder_compare_with_objdump(glintwork_plugin $<TARGET_FILE:glintwork_plugin>)
decoder_compare_with_objdump(decoder_tests $<TARGET_FILE:decoder_tests>)
foreach(dll IN LISTS GLINTWORK_DECODER_WINE_DLLS)
  set(file ${GLINTWORK_WINE_DLL_DIR_${GLINTWORK_ARCH}}/${dll}.dll)
  if(EXISTS ${file})
    decoder_compare_with_objdump(wine_${dll} ${file})
  else()
    message(STATUS "decoder comparison: ${file} not found, skipped")
  endif()
endforeach()
