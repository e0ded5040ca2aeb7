# The runner's rules (RunProgram.cmake), checked on a stand-in program
# (RunnerProbe.cpp) run under Wine:
#   cmake -DRUNNER=<RunProgram.cmake> -DPROBE=<exe> -DEMULATOR=<wine-run.sh> -DLOSE=<LoseStart.sh>
#         -DKILL=<KillService.sh> -DONE_CASE_ENTRY=<OneCaseEntry.cmake> -DCOLUMN=<arch>
#         -DWORK=<folder> -P RunnerRules.cmake
# Each case: what the probe does (RunnerProbe.cpp) | how its start is lost
# (-: it is not; LoseStart.sh) | how the runner must report it | why it must
# say it was started again | options (a regular expression each, with no
# semicolon: "." stands for one). Options, as name=value:
#   silence, case, timeout: the runner's bounds (default 20, 40, 60 s);
#   within: the most seconds the whole run may take;
#   failed: the failed cases the result must name; has: the cases it has;
#   long=1: the runner's folder (and so the start mark's path) is longer
#   than MAX_PATH; each=1: a one-case entry of scripts/test.sh --each, run by
#   CTest as it runs them (OneCaseEntry.cmake), of the case filter= (default
#   Probe.Acts, or Probe.First for "passes");
#   slot=<name>: the case runs in a slot of its own ("rules-<name>-<arch>"),
#   one after the other with the cases of the same slot, in their order; in
#   such a slot, fresh=1: its services are started anew by this run;
#   kill=before|during: its X server dies before the run, or 3 s into it;
#   kill=server: its wineserver dies 3 s into the run (KillService.sh).
# Cases run side by side: those of no slot of their own in the entry's slot,
# the first of them alone to make it ready, and each slot's cases as one.
cmake_minimum_required(VERSION 3.21)
set(cases
  "passes|-|^$|^$|has=3"
  "crash-before-main|-|^exit [0-9]+, the test program crashed: Unhandled [^,]*, before its first line$|^$|"
  "exit-before-main|-|^exit 0 without GoogleTest's closing lines, before its first line$|^$|"
  # A silent exit before every constructor, in a TLS callback, is the program's.
  "tls-exit|-|^exit 0 without GoogleTest's closing lines, before its first line$|^$|"
  # The start mark's path longer than MAX_PATH.
  "exit-before-main|-|^exit 0 without GoogleTest's closing lines, before its first line$|^$|long=1"
  "passes|start.exe|^$|^Wine lost its start \\(start\\.exe: ShellExecuteEx failed: Internal error\\)$|"
  "passes|nothing|^$|^Wine lost it before its own code ran \\(exit 0, nothing printed\\)$|"
  "passes|start.exe always|^Wine lost its start \\(start\\.exe: [^)]*\\), twice$|^Wine lost its start|"
  "crash-before-main|nothing|^exit [0-9]+, the test program crashed: Unhandled [^,]*, before its first line$|^Wine lost it before|"
  # A helper that cannot mark its start, and ends silently, is not taken for
  # a start that Wine lost.
  "helper-silent|-|^$|^$|has=3"
  # A case's own process that Wine lost after it was created.
  "own-lost|-|^$|^a child process it started \\(Wine did not start the process of its own for Probe\\.Acts|has=3"
  # Two starts together stay within the runner's bound (the first takes 4 s;
  # under load the second may end before Wine's processes were started).
  "silent|slowly|^Process terminated due to timeout(. its Wine processes were ended)?$|^Wine lost it before|silence=60 timeout=8 within=11"
  "exit-part-way|-|^exit 0 part-way, in case [1-3] of its 3 \\(Probe\\.Acts\\)$|^$|has=3"
  # The child's closing lines, quoted by the program, are not the program's.
  "own-fails-then-exit|-|^exit 0 part-way, in case [1-3] of its 3 \\(Probe\\.Acts\\)$|^$|has=3"
  "own-skips-then-exit|-|^exit 0 part-way, in case [1-3] of its 3 \\(Probe\\.Acts\\)$|^$|has=3"
  "own-crashes|-|^exit 1, a case's own process crashed \\(Probe\\.Acts\\): exception 0xC0000005 \\(access violation\\)$|^$|failed=Probe.Acts"
  "helper-crashes|-|^exit 1, a helper it started crashed in Probe\\.Acts \\([^)]*support_runner_probe\\.exe. helping\\): exception 0xC0000005 \\(access violation\\)$|^$|failed=Probe.Acts"
  "exit-part-way|-|^exit 0 part-way, in case 1 of its 1 \\(Probe\\.Acts\\)$|^$|each=1"
  "passes|-|^$|^$|each=1"
  "passes|-|^its filter selected no case$|^$|each=1 filter=Probe.None"
  "leftover|-|^ended, but left support_runner_probe\\.exe sleeping \\(pid [0-9]+\\) running$|^$|within=15"
  "leftover-quiet|-|^ended, but left support_runner_probe\\.exe sleeping \\(pid [0-9]+\\) running$|^$|within=15"
  # A case's own process that hangs is ended by the program, which goes on.
  "own-hangs|-|^exit 1$|^$|silence=6 failed=Probe.Acts has=3 within=15"
  # One that prints for longer than the program may be silent is no hang.
  "own-prints|-|^$|^$|silence=6"
  "silent|-|^a hang: printed nothing for 3 s. its Wine processes were ended$|^$|silence=3 within=15"
  # A hang that prints is ended within the case's bound, and the slot it
  # started (fresh) serves the next program.
  "hang-printing|-|^a hang: case Probe\\.Acts ran 6 s. its Wine processes were ended$|^$|silence=3 case=6 within=20 slot=hang fresh=1"
  "window|-|^$|^$|slot=hang"
  # A slot whose X server died is made anew (after a first program, the
  # slot's first use in the run, which starts its services).
  "window|-|^$|^$|slot=services"
  "window|-|^$|^$|slot=services kill=before"
  "window-wait|-|^the slot's display died \\(:[0-9]+\\). its cases' results do not count$|^$|slot=services kill=during"
  "window|-|^$|^$|slot=services"
  # Wine's processes whose server died may leave start.exe waiting: the
  # silence bound ends that.
  "window-wait|-|^the slot's wineserver died \\(pid [0-9]+\\). its cases' results do not count$|^$|slot=services kill=server silence=5"
  "window|-|^$|^$|slot=services")
set(rows ${cases})

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(cmakeFolder "${CMAKE_COMMAND}" DIRECTORY)
set(ctest "${cmakeFolder}/ctest")

# Whether process PID runs (an ended one that no one reaped is a zombie).
function(running pid out)
  set(${out} NO PARENT_SCOPE)
  if(pid MATCHES "^[0-9]+$" AND EXISTS "/proc/${pid}/stat")
    file(READ "/proc/${pid}/stat" stat)
    if(stat MATCHES "\\) ([A-Za-z]) " AND NOT CMAKE_MATCH_1 MATCHES "^[ZX]$")
      set(${out} YES PARENT_SCOPE)
    endif()
  endif()
endfunction()
function(display_pid out)
  set(pid "")
  if(EXISTS "${slotDir}/xvfb.pid")
    file(STRINGS "${slotDir}/xvfb.pid" pid LIMIT_COUNT 1)
  endif()
  set(${out} "${pid}" PARENT_SCOPE)
endfunction()

# Field i (from 0) of the result's line, whose fields a tab ends.
function(field i out)
  string(REPEAT "[^\t\n]*\t" ${i} before)
  set(value "")
  if(result MATCHES "^${before}([^\t\n]*)")
    set(value "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A value quoted for sh.
function(sh_quote value out)
  string(REPLACE "'" "'\\''" value "${value}")
  set(${out} "'${value}'" PARENT_SCOPE)
endfunction()

# The options of the row in the variable named rowName, as variables of the
# caller's (a macro's arguments are text: the row's backslashes must not be
# read again).
macro(read_row rowName)
  string(REPLACE "|" ";" fields "${${rowName}}")
  list(GET fields 0 mode)
  list(GET fields 1 loss)
  list(GET fields 2 wantVerdict)
  list(GET fields 3 wantAgain)
  list(GET fields 4 options)
  foreach(option silence case timeout within failed has long each filter slot fresh kill)
    set(${option} "")
  endforeach()
  set(silence 20)
  set(case 40)
  set(timeout 60)
  string(REPLACE " " ";" options "${options}")
  foreach(option IN LISTS options)
    if(option MATCHES "^([a-z]+)=(.*)$")
      set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(entry "probe${n}.${mode}")
  # A slot of the case's own (scripts/wine-env.sh, wine_env_slot), so that
  # ending its services fails no other entry.
  set(slotDir "")
  if(slot)
    set(slotDir "$ENV{GLINTWORK_WINE_ROOT}/slot/dpi96-rules-${slot}-${COLUMN}")
  endif()
  set(results "${WORK}")
  if(long)
    string(REPEAT "0123456789" 15 name)
    set(results "${WORK}/${name}/${name}")
  endif()
  if(each)
    if(filter STREQUAL "")
      set(filter "Probe.Acts")
      if(mode STREQUAL "passes")
        set(filter "Probe.First")
      endif()
    endif()
    set(entry "probe${n}.each.${filter}")
  endif()
endmacro()

# Writes the script that runs case n (WORK/case<n>.sh): its output goes to
# case<n>.out, and its exit code and the seconds it took to case<n>.status.
function(prepare row n)
  read_row(row)
  set(emulator "${EMULATOR}")
  if(NOT loss STREQUAL "-")
    string(REPLACE " always" "" how "${loss}")
    set(flag "${WORK}/lost${n}")
    if(loss MATCHES " always$")
      set(flag always)
    endif()
    set(emulator "${LOSE};${how};${flag};${emulator}")
  endif()
  if(kill STREQUAL "during")
    set(emulator "${KILL};display;${slotDir};3;${emulator}")
  elseif(kill STREQUAL "server")
    set(emulator "${KILL};server;${slotDir};3;${emulator}")
  endif()
  if(each)
    # As GoogleTest's listing writes the entry, then as the program's gate
    # makes it (tests/CMakeLists.txt).
    set(tests "${WORK}/each${n}")
    file(MAKE_DIRECTORY "${tests}")
    file(WRITE "${tests}/CTestTestfile.cmake"
         "include(\"${ONE_CASE_ENTRY}\")\n"
         "add_test([=[${entry}]=] \"${EMULATOR}\" \"${PROBE}\" \"--gtest_filter=${filter}\" \"--gtest_also_run_disabled_tests\")\n"
         "set_tests_properties([=[${entry}]=] PROPERTIES SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")\n"
         "glintwork_one_case_entry([=[${entry}]=] ROW probe COLUMN ${COLUMN} RESULTS \"${results}\"\n"
         "  CMAKE \"${CMAKE_COMMAND}\" RUNNER \"${RUNNER}\" TIMEOUT ${timeout} RUN_BOUND ${timeout}\n"
         "  SILENCE ${silence} CASE ${case} SKIPPED \"RunProgram: its one case skipped\")\n")
    set(command "${ctest}" --test-dir "${tests}" --output-on-failure)
  else()
    # The emulator is a list of its own: one word of the command, whose
    # semicolons the list of words must not split.
    string(REPLACE ";" "@SEMICOLON@" emulator "${emulator}")
    set(command "${CMAKE_COMMAND}" "-DPROGRAM=${PROBE}" "-DEMULATOR=${emulator}" "-DENTRY=${entry}" -DROW=probe
                "-DCOLUMN=${COLUMN}" "-DRESULTS=${results}" "-DTIMEOUT=${timeout}" "-DSILENCE=${silence}"
                "-DCASE=${case}" -P "${RUNNER}")
  endif()
  set(line "")
  foreach(word IN LISTS command)
    string(REPLACE "@SEMICOLON@" ";" word "${word}")
    sh_quote("${word}" word)
    string(APPEND line " ${word}")
  endforeach()
  sh_quote("${mode}" probeMode)
  sh_quote("Z:${WORK}/lost-child${n}" probeFlag)
  sh_quote("${WORK}/case${n}" base)
  set(before "")
  if(slot)
    sh_quote("${slotDir}" quotedSlot)
    set(before "export CTEST_RESOURCE_GROUP_COUNT=1 CTEST_RESOURCE_GROUP_0=wine96 "
               "CTEST_RESOURCE_GROUP_0_WINE96=id:rules-${slot}-${COLUMN},slots:1\n")
    if(fresh)
      list(APPEND before "rm -f ${quotedSlot}/run\n")
    endif()
    if(kill STREQUAL "before")
      list(APPEND before "kill \"$(cat ${quotedSlot}/xvfb.pid)\"\nsleep 0.5\n")
    endif()
  endif()
  string(JOIN "" before ${before})
  file(WRITE "${WORK}/case${n}.sh"
       "export GLINTWORK_PROBE=${probeMode} GLINTWORK_PROBE_FLAG=${probeFlag}\n"
       "${before}"
       "started=$(date +%s)\n"
       "${line} <" "/dev/null >${base}.out 2>&1\n"
       "echo \"$? $(( $(date +%s) - started ))\" >${base}.status\n")
endfunction()

# Checks case n's result against its row; appends what is wrong to failures.
function(check row n)
  read_row(row)
  set(status "")
  set(took 0)
  if(EXISTS "${WORK}/case${n}.status")
    file(STRINGS "${WORK}/case${n}.status" statusLine LIMIT_COUNT 1)
    if(statusLine MATCHES "^([0-9]+) ([0-9]+)$")
      set(status "${CMAKE_MATCH_1}")
      set(took "${CMAKE_MATCH_2}")
    endif()
  endif()
  set(output "")
  if(EXISTS "${WORK}/case${n}.out")
    file(READ "${WORK}/case${n}.out" output)
  endif()
  # The result's line: column, row, shard, ran, passed, skipped, failed,
  # seed, why started again, entry, how it failed, failed cases, cases it has.
  set(result "")
  if(EXISTS "${results}/${entry}.txt")
    file(READ "${results}/${entry}.txt" result)
  endif()
  string(REGEX MATCHALL "\t" tabs "${result}")
  list(LENGTH tabs tabs)
  set(wrong "")
  if(tabs LESS 11)
    set(wrong "no result line: ${result}")
  else()
    field(8 again)
    # A start that Wine lost for real (under load, now and then) is started
    # again and named, as it must be; where the case plants no loss, that is
    # no part of what it checks.
    if(loss STREQUAL "-")
      string(REGEX REPLACE "^Wine lost (its start \\(start\\.exe[^)]*\\)|it before its own code ran \\([^)]*\\))(. |$)" ""
             again "${again}")
      string(REGEX REPLACE "(^|. )a child process it started \\(Wine did not start [^;]*\\(error 1359\\)\\)" ""
             again "${again}")
    endif()
    field(10 verdict)
    field(11 failedNames)
    field(12 hasCases)
    if(NOT verdict MATCHES "${wantVerdict}")
      set(wrong "reported \"${verdict}\"")
    elseif(NOT again MATCHES "${wantAgain}")
      set(wrong "started again: \"${again}\"")
    elseif(verdict STREQUAL "" AND NOT status EQUAL 0)
      set(wrong "the entry failed with nothing to report")
    elseif(NOT verdict STREQUAL "" AND status EQUAL 0)
      set(wrong "the entry passed")
    elseif(NOT failed STREQUAL "" AND NOT failedNames STREQUAL failed)
      set(wrong "named the failed cases \"${failedNames}\"")
    elseif(NOT has STREQUAL "" AND NOT hasCases STREQUAL has)
      set(wrong "counted ${hasCases} cases of its own")
    elseif(NOT within STREQUAL "" AND took GREATER within)
      set(wrong "took ${took} s")
    endif()
  endif()
  if(wrong STREQUAL "" AND fresh)
    # The slot's X server, started by this run, outlived its end.
    display_pid(pid)
    running("${pid}" up)
    if(NOT up)
      set(wrong "the slot's X server (${pid}) ended with the program")
    endif()
  endif()
  if(NOT wrong STREQUAL "")
    set(failures "${failures}${entry} (start lost: ${loss}; ${options}): ${wrong}\n${output}\n" PARENT_SCOPE)
  else()
    message("${entry} (start lost: ${loss}; ${options}): \"${verdict}\", started again: \"${again}\", ${took} s")
  endif()
endfunction()

set(failures "")
list(LENGTH rows count)
# The cases that run one after the other: each slot's own, and each case of
# no slot of its own alone. The first of these readies the entry's slot,
# which they share (its first use in a run starts its services:
# scripts/wine-env.sh), before the others start.
set(sequences "")
set(first "")
foreach(n RANGE 1 ${count})
  math(EXPR i "${n} - 1")
  list(GET rows ${i} row)
  read_row(row)
  prepare("${row}" ${n})
  if(slot)
    if(NOT slot IN_LIST sequences)
      list(APPEND sequences ${slot})
    endif()
    file(APPEND "${WORK}/slot-${slot}.sh" "sh '${WORK}/case${n}.sh'\n")
  elseif(first STREQUAL "")
    set(first ${n})
  else()
    list(APPEND sequences ${n})
    file(WRITE "${WORK}/slot-${n}.sh" "sh '${WORK}/case${n}.sh'\n")
  endif()
endforeach()
execute_process(COMMAND sh "${WORK}/case${first}.sh")
# All the others at once: each a command of one pipeline, which runs them
# side by side (none reads its input).
set(pipeline "")
foreach(sequence IN LISTS sequences)
  list(APPEND pipeline COMMAND sh "${WORK}/slot-${sequence}.sh")
endforeach()
execute_process(${pipeline})
foreach(n RANGE 1 ${count})
  math(EXPR i "${n} - 1")
  list(GET rows ${i} row)
  check("${row}" ${n})
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "The runner broke its rules:\n${failures}")
endif()
