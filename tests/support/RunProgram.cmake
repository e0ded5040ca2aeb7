# Runs one test program whole, or one shard of it (GoogleTest's own sharding),
# or one of its cases, in shuffled order, and reports what ran. Every entry
# that runs a program under Wine goes through here (tests/CMakeLists.txt,
# glintwork_run_test; the one-case entries of scripts/test.sh --each through
# scripts/wine-run.sh):
#   cmake -DPROGRAM=<exe> [-DARGS=<argument...>] [-DPLAIN=1] [-DONE_CASE=1] [-DEMULATOR=<runner>]
#         -DENTRY=<test name> -DROW=<program> -DCOLUMN=<arch> [-DSHARD=<i> -DSHARDS=<n>]
#         [-DRESULTS=<folder>] [-DTIMEOUT=<s>] [-DSILENCE=<s>] [-DCASE=<s>] -P RunProgram.cmake
# ARGS come before GoogleTest's own; PLAIN: the program is not a GoogleTest
# program, and its exit code alone tells how it went; ONE_CASE: ARGS select
# one case (--gtest_filter), which must run whole.
#
# The seed of the order is chosen here, not by the program, and printed, so
# that a failing order can be run again as it was: GLINTWORK_TEST_SEED=<seed>
# in the environment runs with that seed.
#
# A program is started again only when Wine lost its start: its own code
# never ran (its first TLS callback, before anything else of the program's,
# left no mark: StartMark.cpp) and Wine said so, with start.exe's message
# below (process creation ended in ERROR_INTERNAL_ERROR) or an end with
# nothing printed at all. It runs once more, with the same seed, within the
# same TIMEOUT. Anything else (a crash in a constructor or a TLS callback, an
# exit without GoogleTest's closing lines) is the program's own result, and
# fails the entry on its first run.
#
# The program's result is its own: only lines it printed itself count. A
# child's output that it passes on is quoted, each line marked
# (ChildReport.h), and GoogleTest's lines are read only at a line's start.
# An entry fails when the program ran fewer cases than its own list has
# ("Running N tests"), whatever its exit code, when it ended but left a
# process running, and when it crashed; a crash is pinned on the process
# that crashed: the program, a case's own process, or a helper it started
# (each named by the program that waited for it: ChildReport.h).
#
# Under Wine (scripts/wine-run.sh, scripts/wine-watch.py) a program that prints
# nothing for SILENCE seconds, or spends CASE seconds in one case (or without
# starting or ending one) however much it prints, is a hang: its Wine
# processes are ended and the entry fails at once. A case's own process is
# given three quarters of each bound (OwnProcess.h), so that the program
# reports it and goes on. When the slot's X server or wineserver dies while
# the program runs, the entry fails as that, not as its cases' failures.
#
# RESULTS gets one line per run, which scripts/test.sh adds up: column, row,
# shard, cases ran, passed, skipped, failed, seed, why it was started again
# (the program, or a child process of it: tests/support/ChildStart.h), entry,
# how it failed, the failed cases, the cases it has, its longest silence and
# its longest case (seconds), that case's name, and the bounds on both.
cmake_minimum_required(VERSION 3.21)
foreach(var PROGRAM ENTRY ROW COLUMN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunProgram.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT SHARDS)
  set(SHARDS 1)
  set(SHARD 1)
endif()
if(NOT TIMEOUT)
  set(TIMEOUT 570)
endif()
if(NOT SILENCE)
  set(SILENCE 120)
endif()
if(NOT CASE)
  set(CASE 180)
endif()

if(PLAIN OR ONE_CASE)
  set(seed "-")
  set(gtestArgs "")
elseif(DEFINED ENV{GLINTWORK_TEST_SEED} AND NOT "$ENV{GLINTWORK_TEST_SEED}" STREQUAL "")
  set(seed "$ENV{GLINTWORK_TEST_SEED}")
else()
  # 10000-99999: never 0, which would make GoogleTest take the time instead.
  string(RANDOM LENGTH 1 ALPHABET 123456789 first)
  string(RANDOM LENGTH 4 ALPHABET 0123456789 rest)
  set(seed "${first}${rest}")
endif()
if(NOT PLAIN)
  if(ONE_CASE)
    set(gtestArgs --gtest_color=no)
  else()
    set(gtestArgs --gtest_shuffle --gtest_random_seed=${seed} --gtest_color=no)
  endif()
endif()

if(SHARDS GREATER 1)
  math(EXPR index "${SHARD} - 1")
  set(ENV{GTEST_TOTAL_SHARDS} ${SHARDS})
  set(ENV{GTEST_SHARD_INDEX} ${index})
  set(part " (shard ${SHARD} of ${SHARDS})")
else()
  unset(ENV{GTEST_TOTAL_SHARDS})
  unset(ENV{GTEST_SHARD_INDEX})
  set(part "")
endif()

if(RESULTS)
  set(work "${RESULTS}")
else()
  set(work "${CMAKE_CURRENT_BINARY_DIR}")
endif()
file(MAKE_DIRECTORY "${work}")

# Where it runs, when CTest gave it a slot (scripts/wine-run.sh).
set(slot "")
if(NOT "$ENV{CTEST_RESOURCE_GROUP_0}" STREQUAL "")
  string(TOUPPER "$ENV{CTEST_RESOURCE_GROUP_0}" type)
  set(slot ", slot $ENV{CTEST_RESOURCE_GROUP_0} $ENV{CTEST_RESOURCE_GROUP_0_${type}}")
endif()
set(watch "")
# The entry's files are named for it; a one-case entry's name may hold any
# character of a case's ("Suite/Case/0", spaces), which a file's may not.
string(REGEX REPLACE "[^A-Za-z0-9._-]" "_" fileName "${ENTRY}")
if(NOT fileName STREQUAL ENTRY)
  string(MD5 hash "${ENTRY}")
  string(SUBSTRING "${hash}" 0 8 hash)
  string(APPEND fileName "-${hash}")
endif()
set(groupFile "${work}/${fileName}.group")
set(statsFile "${work}/${fileName}.watch")
file(REMOVE "${groupFile}" "${statsFile}")
if(EMULATOR)
  set(ENV{GLINTWORK_SILENCE_LIMIT} ${SILENCE})
  set(ENV{GLINTWORK_CASE_LIMIT} ${CASE})
  set(ENV{GLINTWORK_WATCH_GROUP} "${groupFile}")
  set(ENV{GLINTWORK_WATCH_STATS} "${statsFile}")
  math(EXPR ownSilent "${SILENCE} * 750")
  math(EXPR ownTotal "${CASE} * 750")
  set(ENV{GLINTWORK_OWN_PROCESS_BOUNDS} "${ownSilent} ${ownTotal}")
  set(watch ", a hang after ${SILENCE} s with no output or ${CASE} s in one case")
endif()
if(PLAIN)
  message("${ENTRY}: ${PROGRAM} ${ARGS}${part}${slot}${watch}")
  set(withSeed "")
elseif(ONE_CASE)
  message("${ENTRY}: ${ARGS}${slot}${watch}")
  set(withSeed "")
else()
  message("${ENTRY}: seed ${seed}${part}${slot}${watch}")
  set(withSeed ", with the same seed ${seed}")
endif()

# start.exe's whole output when Wine lost the process it was starting.
set(lostStart "^[\r\n]*Application could not be started, or no application associated with the specified file\\.\r?\n"
              "ShellExecuteEx failed: Internal error\\.[\r\n]*$")
string(JOIN "" lostStart ${lostStart})
# The file that the program makes before any code of its own runs
# (StartMark.cpp). A process that Wine lost later than start.exe can tell
# ends with exit 0 (a 64-bit one) or a signal and prints nothing.
set(mark "${work}/${fileName}.started")
if(EMULATOR)
  set(ENV{GLINTWORK_STARTED_MARK} "Z:${mark}")
else()
  file(TO_NATIVE_PATH "${mark}" nativeMark)
  set(ENV{GLINTWORK_STARTED_MARK} "${nativeMark}")
endif()
# Both starts together stay within TIMEOUT, so that CTest's own bound, which
# leaves no result, never comes first.
string(TIMESTAMP startedAt "%s")
set(again "")
foreach(attempt 1 2)
  file(REMOVE "${mark}")
  string(TIMESTAMP now "%s")
  math(EXPR left "${startedAt} + ${TIMEOUT} - ${now}")
  if(left LESS 1)
    set(left 1)
  endif()
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS} ${gtestArgs}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT ${left})
  if(NOT result MATCHES "^[0-9]+$" AND EXISTS "${groupFile}")
    # CMake ended the watch, not Wine's processes, which are children of no
    # process of the watch's: end them here.
    file(STRINGS "${groupFile}" group LIMIT_COUNT 1)
    if(group MATCHES "^[0-9]+$")
      execute_process(COMMAND kill -KILL -- -${group} OUTPUT_QUIET ERROR_QUIET)
      string(APPEND result "; its Wine processes were ended")
    endif()
  endif()
  set(ownCode NO)
  if(EXISTS "${mark}")
    set(ownCode YES)
  endif()
  set(lost "")
  if(ownCode OR NOT result MATCHES "^[0-9]+$")
  elseif(output MATCHES "${lostStart}")
    set(lost "Wine lost its start (start.exe: ShellExecuteEx failed: Internal error)")
  elseif(output MATCHES "^[ \r\n]*$")
    set(lost "Wine lost it before its own code ran (exit ${result}, nothing printed)")
  endif()
  if(attempt EQUAL 2 OR lost STREQUAL "")
    break()
  endif()
  message("${output}")
  message("${ENTRY}: ${lost}: starting it once more${withSeed}")
  set(again "${lost}")
endforeach()
file(REMOVE "${mark}" "${groupFile}")
message("${output}")
# A child process (a case's own, a helper) that Wine did not start at first,
# and that was started once more (tests/support/ChildStart.h, ChildMark.h).
string(REGEX MATCH "Wine did not start [^\r\n]*: starting it once more" child "${output}")
if(child)
  string(REGEX REPLACE ": starting it once more$" "" child "${child}")
  list(APPEND again "a child process it started (${child})")
endif()
list(JOIN again "; " again)

# The program's own lines begin a line: "\n" before the output makes every
# line's start one, and a line that the program quotes from a child's output
# begins with the quote's mark instead.
set(text "\n${output}")
function(own_lines pattern out)
  string(REGEX MATCHALL "\n${pattern}" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
# The number in the last (or first) of the program's own lines of a kind.
function(own_count pattern which out)
  own_lines("${pattern}" lines)
  set(count "?")
  if(lines)
    list(GET lines ${which} line)
    string(REGEX MATCH "[0-9]+" count "${line}")
  endif()
  set(${out} ${count} PARENT_SCOPE)
endfunction()
set(has "-")
set(startedCount 0)
set(lastCase "")
if(PLAIN)
  foreach(count ran passed skipped failed)
    set(${count} "-")
  endforeach()
else()
  own_count("\\[==========\\] Running [0-9]+ tests? from" 0 has)
  own_count("\\[==========\\] [0-9]+ tests? from [0-9]+ test suites? ran" -1 ran)
  own_count("\\[  PASSED  \\] [0-9]+ tests?\\." -1 passed)
  own_count("\\[  SKIPPED \\] [0-9]+ tests?, listed below" -1 skipped)
  own_count("\\[  FAILED  \\] [0-9]+ tests?, listed below" -1 failed)
  if(skipped STREQUAL "?" AND NOT ran STREQUAL "?")
    set(skipped 0)
  endif()
  if(failed STREQUAL "?" AND NOT ran STREQUAL "?")
    set(failed 0)
  endif()
  # The cases it started, and the last of them: where it was when it ended.
  own_lines("\\[ RUN      \\] [^\r\n]+" runs)
  list(LENGTH runs startedCount)
  if(runs)
    list(GET runs -1 lastCase)
    string(REGEX REPLACE "^\n\\[ RUN      \\] " "" lastCase "${lastCase}")
  endif()
endif()
# The failed cases, as the program's closing list names them.
set(failedNames "")
if(NOT PLAIN AND NOT failed STREQUAL "?" AND failed GREATER 0)
  string(FIND "${text}" "\n[  FAILED  ] ${failed} test" listAt REVERSE)
  if(listAt GREATER -1)
    math(EXPR listAt "${listAt} + 1")  # from the heading's own line
    string(SUBSTRING "${text}" ${listAt} -1 list)
    string(REGEX MATCHALL "\n\\[  FAILED  \\] [^ ,\r\n]+" names "${list}")
    list(TRANSFORM names REPLACE "^\n\\[  FAILED  \\] " "")
    list(JOIN names " " failedNames)
  endif()
endif()

# Crashes. Wine says of each process that crashes "wine: Unhandled ...", on
# the error output that all the program's processes share; the program names
# each child of its that crashed (ChildReport.h: "A child process crashed: "),
# in its own line or quoted from a child's output. A crash line that no such
# line accounts for is the program's own when its exit code is an exception's
# cut to 8 bits (0xc0000005: 5); a program that fails a case ends with 1.
string(REGEX MATCHALL "wine: Unhandled [^\r\n]*" wineCrashes "${output}")
list(LENGTH wineCrashes wineCrashCount)
string(REGEX MATCHALL "A child process crashed: [^\r\n]*" childCrashes "${output}")
list(LENGTH childCrashes childCrashCount)
set(programCrash "")
if(result MATCHES "^[0-9]+$" AND NOT result EQUAL 0 AND NOT result EQUAL 1
   AND wineCrashCount GREATER childCrashCount)
  list(GET wineCrashes -1 programCrash)
  string(REGEX REPLACE "^wine: " "" programCrash "${programCrash}")
  string(REGEX REPLACE ", starting debugger\\.\\.\\.$" "" programCrash "${programCrash}")
endif()
# Each child that crashed, as the verdict names it: a case's own process, or a
# helper, with the case that was running.
set(childCrashParts "")
foreach(crash IN LISTS childCrashes)
  string(REGEX REPLACE "^A child process crashed: " "" crash "${crash}")
  if(crash MATCHES "^the process of its own for ([^:]+): (.*)$")
    set(case "${CMAKE_MATCH_1}")
    set(what "${CMAKE_MATCH_2}")
    # One that a passing case expected is no fault.
    string(FIND " ${failedNames} " " ${case} " failedAt)
    if(NOT PLAIN AND failedAt EQUAL -1 AND NOT ran STREQUAL "?")
      continue()
    endif()
    list(APPEND childCrashParts "a case's own process crashed (${case}): ${what}")
  else()
    string(REGEX REPLACE ": (exception [^:]*)$" "" helper "${crash}")
    string(REGEX MATCH "exception [^:]*$" what "${crash}")
    # The program's case that was running when it said so.
    string(FIND "${text}" "A child process crashed: ${helper}" at)
    set(inCase "")
    if(at GREATER 0)
      string(SUBSTRING "${text}" 0 ${at} before)
      string(REGEX MATCHALL "\n\\[ RUN      \\] [^\r\n]+" before "${before}")
      if(before)
        list(GET before -1 inCase)
        string(REGEX REPLACE "^\n\\[ RUN      \\] " " in " inCase "${inCase}")
      endif()
    endif()
    list(APPEND childCrashParts "a helper it started crashed${inCase} (${helper}): ${what}")
  endif()
endforeach()
set(unknownCrash "")
if(programCrash STREQUAL "" AND wineCrashCount GREATER childCrashCount)
  list(GET wineCrashes -1 unknownCrash)
  string(REGEX REPLACE "^wine: " "" unknownCrash "${unknownCrash}")
  string(REGEX REPLACE ", starting debugger\\.\\.\\.$" "" unknownCrash "${unknownCrash}")
  set(unknownCrash "a process it started crashed: ${unknownCrash}")
endif()

# How it failed, in a line; empty when it passed.
set(verdict "")
set(firstLine NO)
if(output MATCHES "Running main\\(\\) from|\\[==========\\]")
  set(firstLine YES)
endif()
set(where "")
if(NOT lastCase STREQUAL "" AND ran STREQUAL "?")
  set(where " in ${lastCase}")
endif()
if(output MATCHES "\nwine-watch: the slot's display ([^ \r\n]*) died while it ran")
  set(verdict "the slot's display died (${CMAKE_MATCH_1}); its cases' results do not count")
elseif(output MATCHES "\nwine-watch: the slot's wineserver ([0-9]+) died while it ran")
  set(verdict "the slot's wineserver died (pid ${CMAKE_MATCH_1}); its cases' results do not count")
elseif(output MATCHES "\nwine-watch: printed nothing for ([0-9.]+) s; ended its processes: ")
  set(verdict "a hang: printed nothing for ${CMAKE_MATCH_1} s${where}; its Wine processes were ended")
elseif(output MATCHES "\nwine-watch: spent ([0-9.]+) s in case ([^;\r\n]*); ended its processes: ")
  set(verdict "a hang: case ${CMAKE_MATCH_2} ran ${CMAKE_MATCH_1} s; its Wine processes were ended")
elseif(output MATCHES "\nwine-watch: spent ([0-9.]+) s without starting or ending a case; ended its processes: ")
  if(PLAIN)
    set(verdict "a hang: it ran ${CMAKE_MATCH_1} s; its Wine processes were ended")
  else()
    set(verdict "a hang: ${CMAKE_MATCH_1} s without starting or ending a case${where}; its Wine processes were ended")
  endif()
elseif(NOT result MATCHES "^[0-9]+$")
  set(verdict "${result}")  # did not end within TIMEOUT, or could not be run
elseif(NOT lost STREQUAL "")
  set(verdict "${lost}, twice")
else()
  set(parts "")
  if(NOT result EQUAL 0)
    set(exit "exit ${result}")
    if(NOT programCrash STREQUAL "")
      string(APPEND exit ", the test program crashed${where}: ${programCrash}")
    endif()
    if(NOT ownCode)
      string(APPEND exit ", before its own code ran")
    elseif(NOT PLAIN AND NOT firstLine)
      string(APPEND exit ", before its first line")
    endif()
    list(APPEND parts "${exit}")
  elseif(NOT PLAIN AND ran STREQUAL "?")
    # A 64-bit program's process that ends unasked (a SIGKILL) leaves start.exe
    # exit 0; so does a program that calls exit(0) in a case.
    if(NOT firstLine)
      list(APPEND parts "exit 0 without GoogleTest's closing lines, before its first line")
    elseif(startedCount GREATER 0)
      list(APPEND parts "exit 0 part-way, in case ${startedCount} of its ${has} (${lastCase})")
    else()
      list(APPEND parts "exit 0 without GoogleTest's closing lines")
    endif()
  endif()
  if(output MATCHES "\nwine-watch: ended, but left ([^\r\n]*) running; ended them")
    list(APPEND parts "ended, but left ${CMAKE_MATCH_1} running")
  endif()
  if(NOT PLAIN AND NOT ran STREQUAL "?" AND has MATCHES "^[0-9]+$" AND ran LESS has)
    list(APPEND parts "ran ${ran} of its ${has} cases")
  endif()
  # A filter names a case with '?' for each character of the filter's own
  # (scripts/wine-run.sh): where two names differ only there, it runs both,
  # and both must run whole; where it names none, the case never ran.
  if(ONE_CASE AND has MATCHES "^[0-9]+$" AND has EQUAL 0)
    list(APPEND parts "its filter selected no case")
  endif()
  if(parts OR (NOT failed STREQUAL "?" AND NOT failed STREQUAL "-" AND failed GREATER 0))
    list(APPEND parts ${childCrashParts})
    if(NOT unknownCrash STREQUAL "")
      list(APPEND parts "${unknownCrash}")
    endif()
  endif()
  list(JOIN parts ", " verdict)
endif()
string(REGEX REPLACE "[\t\r\n]+" " " verdict "${verdict}")

# The watch's figures: its longest silence and its longest case.
set(longest "-\t-\t")
set(bounds "-\t-")
if(EMULATOR)
  set(bounds "${SILENCE}\t${CASE}")
endif()
if(EXISTS "${statsFile}")
  file(STRINGS "${statsFile}" stats LIMIT_COUNT 1)
  if(stats MATCHES "^silence\t([0-9.]+)\tcase\t([0-9.]+)\t(.*)$")
    set(longest "${CMAKE_MATCH_1}\t${CMAKE_MATCH_2}\t${CMAKE_MATCH_3}")
  endif()
  file(REMOVE "${statsFile}")
endif()

if(RESULTS)
  string(REGEX REPLACE "[\t\r\n]+" " " failedNames "${failedNames}")
  file(WRITE "${RESULTS}/${fileName}.txt"
       "${COLUMN}\t${ROW}\t${SHARD}/${SHARDS}\t${ran}\t${passed}\t${skipped}\t${failed}\t${seed}\t${again}\t${ENTRY}"
       "\t${verdict}\t${failedNames}\t${has}\t${longest}\t${bounds}\n")
endif()

if(NOT verdict STREQUAL "")
  set(program "${PROGRAM}")
  if(ARGS)
    list(JOIN ARGS " " args)
    string(APPEND program " ${args}")
  endif()
  if(PLAIN)
    message(FATAL_ERROR "${ENTRY} failed: ${program}: ${verdict}")
  endif()
  # The entry's name as a regular expression that matches it alone.
  string(REGEX REPLACE "([][.*+?^$()|{}\\])" "\\\\\\1" pattern "${ENTRY}")
  if(ONE_CASE)
    message("${ENTRY} failed (${verdict}). That case again:\n"
            "  scripts/test.sh --each -R '^${pattern}$'\n"
            "or the program itself, ${program}")
  else()
    message("${ENTRY} failed (${verdict}) in the order of seed ${seed}${part}. That order again:\n"
            "  GLINTWORK_TEST_SEED=${seed} scripts/test.sh -R '^${pattern}$'\n"
            "or the program itself, ${program}, with --gtest_shuffle --gtest_random_seed=${seed}")
    if(SHARDS GREATER 1)
      message("  and GTEST_TOTAL_SHARDS=${SHARDS} GTEST_SHARD_INDEX=${index} in its environment")
    endif()
  endif()
  message(FATAL_ERROR "${ENTRY} failed")
endif()
# The one-case entry's skip, for CTest (tests/CMakeLists.txt matches this
# line): only a case that ran and skipped, in an entry that passed.
if(ONE_CASE AND NOT skipped STREQUAL "?" AND skipped GREATER 0 AND skipped EQUAL ran)
  message("RunProgram: its one case skipped")
endif()
