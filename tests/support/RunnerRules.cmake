# The runner's rules (RunProgram.cmake), checked on a stand-in program
# (RunnerProbe.cpp) run under Wine:
#   cmake -DRUNNER=<RunProgram.cmake> -DPROBE=<exe> -DEMULATOR=<wine-run.sh> -DLOSE=<LoseStart.sh>
#         -DCOLUMN=<arch> -DWORK=<folder> -P RunnerRules.cmake
# Each case: what the probe does | how its start is lost (-: it is not) |
# how the runner must report it | why it must say it was started again (a
# regular expression each, with no semicolon: "." stands for one).
set(silence 3)
set(cases
  "passes|-|^$|^$"
  "crash-before-main|-|^exit [0-9]+, Unhandled [^,]*, before its first line$|^$"
  "exit-before-main|-|^exit 0 without GoogleTest's closing lines$|^$"
  "silent|-|^a hang: printed nothing for ${silence} s. its Wine processes were ended$|^$"
  "passes|start.exe|^$|^Wine lost its start \\(start\\.exe: ShellExecuteEx failed: Internal error\\)$"
  "passes|nothing|^$|^Wine lost it before its own code ran \\(exit 0, nothing printed\\)$"
  "passes|start.exe always|^Wine lost its start \\(start\\.exe: [^)]*\\), twice$|^Wine lost its start"
  "crash-before-main|nothing|^exit [0-9]+, Unhandled [^,]*, before its first line$|^Wine lost it before")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failures "")
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 mode)
  list(GET fields 1 loss)
  list(GET fields 2 wantVerdict)
  list(GET fields 3 wantAgain)
  math(EXPR n "${n} + 1")
  set(entry "probe${n}.${mode}")
  set(emulator "${EMULATOR}")
  if(NOT loss STREQUAL "-")
    string(REPLACE " always" "" how "${loss}")
    set(flag "${WORK}/lost${n}")
    if(loss MATCHES " always$")
      set(flag always)
    endif()
    set(emulator "${LOSE};${how};${flag};${EMULATOR}")
  endif()
  set(ENV{GLINTWORK_PROBE} "${mode}")
  string(TIMESTAMP started "%s")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROBE} "-DEMULATOR=${emulator}" -DENTRY=${entry} -DROW=probe
                          -DCOLUMN=${COLUMN} -DRESULTS=${WORK} -DTIMEOUT=60 -DSILENCE=${silence} -P ${RUNNER}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(TIMESTAMP ended "%s")
  math(EXPR took "${ended} - ${started}")
  # The result's line: ... seed, why started again, entry, how it failed, cases.
  file(READ "${WORK}/${entry}.txt" result)
  string(REGEX MATCH "^[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t([^\t]*)\t[^\t]*\t([^\t]*)\t"
         fieldsFound "${result}")
  set(again "${CMAKE_MATCH_1}")
  set(verdict "${CMAKE_MATCH_2}")
  set(wrong "")
  if(NOT fieldsFound)
    set(wrong "no result line: ${result}")
  elseif(NOT verdict MATCHES "${wantVerdict}")
    set(wrong "reported \"${verdict}\"")
  elseif(NOT again MATCHES "${wantAgain}")
    set(wrong "started again: \"${again}\"")
  elseif(verdict STREQUAL "" AND NOT status EQUAL 0)
    set(wrong "the entry failed with nothing to report")
  elseif(NOT verdict STREQUAL "" AND status EQUAL 0)
    set(wrong "the entry passed")
  elseif(mode STREQUAL "silent" AND took GREATER 30)
    set(wrong "the hang took ${took} s to report")
  endif()
  if(NOT wrong STREQUAL "")
    string(APPEND failures "${entry} (start lost: ${loss}): ${wrong}\n${output}\n")
  else()
    message("${entry} (start lost: ${loss}): \"${verdict}\", started again: \"${again}\"")
  endif()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "The runner broke its rules:\n${failures}")
endif()
