# Which compile options reach the resource compiler. A directory's and a
# target's COMPILE_OPTIONS apply to every language of the target's sources,
# resource scripts included, and the resource compilers take nothing but
# defines and include folders: every other option must be for C and C++ only.
#
# Included, it defines glintwork_record_compile_options(<folder>), which the
# build calls once every target exists. For each configuration and language
# it writes <folder>/<config>-<language>.txt with what CMake evaluates for
# that language: a line for each of the project's directories and targets,
# its kind and name, then its options, apart by tabs (a target's own, its
# directory's and those its libraries pass on).
#
# Run as a script it reads the records and fails for each option that
# reaches the resource compiler:
#   cmake -DRECORDS=<folder> -DTARGET=<a target with resource scripts> -P ResourceOptions.cmake
# The target's C++ record must hold options, or the records would prove nothing.

function(glintwork_project_directories dir out)
  set(dirs "")
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" NORMALIZE in_source)
  cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${dir}" NORMALIZE in_build)
  # A fetched dependency's sources lie in the build folder, inside the source tree.
  if(in_source AND NOT in_build)
    list(APPEND dirs "${dir}")
  endif()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirectories)
    glintwork_project_directories("${sub}" more)
    list(APPEND dirs ${more})
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

function(glintwork_record_compile_options folder)
  glintwork_project_directories("${PROJECT_SOURCE_DIR}" dirs)
  set(content "")
  set(some_target "")
  foreach(dir IN LISTS dirs)
    file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${dir}")
    if(name STREQUAL "")
      set(name .)
    endif()
    get_property(options DIRECTORY "${dir}" PROPERTY COMPILE_OPTIONS)
    # file(GENERATE) evaluates the options once per language, as a build does.
    string(APPEND content "directory ${name}\t$<JOIN:${options},\t>\n")
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        string(APPEND content "target ${target}\t$<JOIN:$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>,\t>\n")
        if(NOT some_target)
          set(some_target ${target})
        endif()
      endif()
    endforeach()
  endforeach()
  file(GENERATE OUTPUT "${folder}/$<CONFIG>-$<COMPILE_LANGUAGE>.txt" CONTENT "${content}" TARGET ${some_target})
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()
endif()
cmake_minimum_required(VERSION 3.21)

# The options of one line of a record: <kind> <name>, then the options.
function(read_line line name_out options_out)
  string(FIND "${line}" "\t" tab)
  if(tab LESS 0)
    set(${name_out} "${line}" PARENT_SCOPE)
    set(${options_out} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${line}" 0 ${tab} name)
  math(EXPR tab "${tab} + 1")
  string(SUBSTRING "${line}" ${tab} -1 options)
  string(REPLACE "\t" ";" options "${options}")
  list(REMOVE_ITEM options "")
  set(${name_out} "${name}" PARENT_SCOPE)
  set(${options_out} "${options}" PARENT_SCOPE)
endfunction()

file(GLOB records "${RECORDS}/*-RC.txt")
if(NOT records)
  message(FATAL_ERROR "no records of the options for RC in ${RECORDS}")
endif()
set(faults 0)
set(checked 0)
foreach(record IN LISTS records)
  get_filename_component(config "${record}" NAME_WE)
  string(REGEX REPLACE "-RC$" "" config "${config}")
  file(STRINGS "${record}" lines)
  set(seen_target OFF)
  set(wrong "")
  foreach(line IN LISTS lines)
    read_line("${line}" name options)
    math(EXPR checked "${checked} + 1")
    if(name STREQUAL "target ${TARGET}")
      set(seen_target ON)
    endif()
    foreach(option IN LISTS options)
      # What the resource compilers take: -D/-I (or /D, /I), as CMake passes them.
      if(NOT option MATCHES "^[-/][DI]")
        string(MD5 key "${option}")
        if(NOT key IN_LIST wrong)
          list(APPEND wrong ${key})
          set(option_${key} "${option}")
        endif()
        list(APPEND where_${key} "${name}")
      endif()
    endforeach()
  endforeach()
  # One fault per option, with where it reaches RC (a directory's option
  # reaches every directory and target below it).
  foreach(key IN LISTS wrong)
    list(LENGTH where_${key} count)
    list(SUBLIST where_${key} 0 4 first)
    list(JOIN first ", " first)
    if(count GREATER 4)
      string(APPEND first ", ...")
    endif()
    message("FAIL: ${config}: '${option_${key}}' reaches the resource compiler in ${count} directories "
            "and targets (${first}); give it to C and C++ only")
    math(EXPR faults "${faults} + 1")
    unset(where_${key})
  endforeach()
  if(NOT seen_target)
    message("FAIL: ${config}: the record for RC has no line for target ${TARGET}")
    math(EXPR faults "${faults} + 1")
  endif()

  set(cxx_record "${RECORDS}/${config}-CXX.txt")
  set(cxx_options "")
  if(EXISTS "${cxx_record}")
    file(STRINGS "${cxx_record}" cxx_lines)
    foreach(line IN LISTS cxx_lines)
      read_line("${line}" name options)
      if(name STREQUAL "target ${TARGET}")
        set(cxx_options "${options}")
      endif()
    endforeach()
  endif()
  if(NOT cxx_options)
    message("FAIL: ${config}: no C++ options recorded for ${TARGET}: the records tell nothing apart")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()

message("${checked} directories and targets checked for the resource compiler, ${faults} faults")
if(faults)
  message(FATAL_ERROR "compiler options reach the resource compiler")
endif()
