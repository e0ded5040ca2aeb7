# Runs one test program whole, or one shard of it (GoogleTest's own sharding),
# in shuffled order, and reports what ran. Every entry that runs a program
# under Wine goes through here (tests/CMakeLists.txt, glintwork_run_test):
#   cmake -DPROGRAM=<exe> [-DARGS=<argument...>] [-DPLAIN=1] [-DEMULATOR=<runner>]
#         -DENTRY=<test name> -DROW=<program> -DCOLUMN=<arch> [-DSHARD=<i> -DSHARDS=<n>]
#         [-DRESULTS=<folder>] [-DTIMEOUT=<s>] [-DSILENCE=<s>] -P RunProgram.cmake
# ARGS come before GoogleTest's own; PLAIN: the program is not a GoogleTest
# program, and its exit code alone tells how it went.
# The seed of the order is chosen here, not by the program, and printed, so
# that a failing order can be run again as it was: GLINTWORK_TEST_SEED=<seed>
# in the environment runs with that seed.
# A program is started again only when Wine lost its start: its own code
# never ran (its first constructor left no mark, StartMark.cpp) and Wine said
# so, with start.exe's message below (process creation ended in
# ERROR_INTERNAL_ERROR) or an end with nothing printed at all. It runs once
# more, with the same seed. Anything else (a crash in a constructor, an exit
# without GoogleTest's closing lines) is the program's own result, and fails
# the entry on its first run.
# Under Wine a program that prints nothing for SILENCE seconds is a hang:
# scripts/wine-run.sh ends its Wine processes and the entry fails at once.
# RESULTS gets one line per run, which scripts/test.sh adds up: column, row,
# shard, cases ran, passed, skipped, failed, seed, why it was started again
# (the program, or a child process of it: tests/support/ChildStart.h), entry,
# how it failed, the failed cases.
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
  set(SILENCE 60)
endif()

if(PLAIN)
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
  set(gtestArgs --gtest_shuffle --gtest_random_seed=${seed} --gtest_color=no)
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

# Where it runs, when CTest gave it a slot (scripts/wine-run.sh).
set(slot "")
if(NOT "$ENV{CTEST_RESOURCE_GROUP_0}" STREQUAL "")
  string(TOUPPER "$ENV{CTEST_RESOURCE_GROUP_0}" type)
  set(slot ", slot $ENV{CTEST_RESOURCE_GROUP_0} $ENV{CTEST_RESOURCE_GROUP_0_${type}}")
endif()
set(watch "")
if(EMULATOR)
  set(ENV{GLINTWORK_SILENCE_LIMIT} ${SILENCE})
  set(watch ", a hang after ${SILENCE} s with no output")
endif()
if(PLAIN)
  message("${ENTRY}: ${PROGRAM} ${ARGS}${part}${slot}${watch}")
  set(withSeed "")
else()
  message("${ENTRY}: seed ${seed}${part}${slot}${watch}")
  set(withSeed ", with the same seed ${seed}")
endif()

# start.exe's whole output when Wine lost the process it was starting.
set(lostStart "^[\r\n]*Application could not be started, or no application associated with the specified file\\.\r?\n"
              "ShellExecuteEx failed: Internal error\\.[\r\n]*$")
string(JOIN "" lostStart ${lostStart})
# The file that the program's first constructor makes (StartMark.cpp): the
# program's own code ran. A process that Wine lost later than start.exe can
# tell ends with exit 0 (a 64-bit one) or a signal and prints nothing.
if(RESULTS)
  set(mark "${RESULTS}/${ENTRY}.started")
  file(MAKE_DIRECTORY "${RESULTS}")
else()
  set(mark "${CMAKE_CURRENT_BINARY_DIR}/${ENTRY}.started")
endif()
if(EMULATOR)
  set(ENV{GLINTWORK_STARTED_MARK} "Z:${mark}")
else()
  file(TO_NATIVE_PATH "${mark}" nativeMark)
  set(ENV{GLINTWORK_STARTED_MARK} "${nativeMark}")
endif()
set(again "")
foreach(attempt 1 2)
  file(REMOVE "${mark}")
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS} ${gtestArgs}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT ${TIMEOUT})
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
file(REMOVE "${mark}")
message("${output}")
# A child process (a case's own, a helper) that Wine did not start at first,
# and that was started once more (tests/support/ChildStart.h).
string(REGEX MATCH "Wine did not start [^\r\n]*: starting it once more" child "${output}")
if(child)
  string(REGEX REPLACE ": starting it once more$" "" child "${child}")
  list(APPEND again "a child process it started (${child})")
endif()
list(JOIN again "; " again)

# The program's own closing lines; a case's output (a child process's, quoted
# in a failure) comes before them, so the last of each is the program's.
function(last_count pattern out)
  string(REGEX MATCHALL "${pattern}" lines "${output}")
  set(count "?")
  if(lines)
    list(GET lines -1 line)
    string(REGEX MATCH "[0-9]+" count "${line}")
  endif()
  set(${out} ${count} PARENT_SCOPE)
endfunction()
if(PLAIN)
  foreach(count ran passed skipped failed)
    set(${count} "-")
  endforeach()
else()
  last_count("\\[==========\\] [0-9]+ tests? from [0-9]+ test suites? ran" ran)
  last_count("\\[  PASSED  \\] [0-9]+ tests?\\." passed)
  last_count("\\[  SKIPPED \\] [0-9]+ tests?, listed below" skipped)
  last_count("\\[  FAILED  \\] [0-9]+ tests?, listed below" failed)
  if(skipped STREQUAL "?" AND NOT ran STREQUAL "?")
    set(skipped 0)
  endif()
  if(failed STREQUAL "?" AND NOT ran STREQUAL "?")
    set(failed 0)
  endif()
endif()
# The failed cases, as the program's closing list names them.
set(failedNames "")
if(NOT PLAIN AND NOT failed STREQUAL "?" AND failed GREATER 0)
  string(FIND "${output}" "[  FAILED  ] ${failed} test" listAt REVERSE)
  if(listAt GREATER -1)
    string(SUBSTRING "${output}" ${listAt} -1 list)
    string(REGEX MATCHALL "\n\\[  FAILED  \\] [^ ,\r\n]+" names "${list}")
    list(TRANSFORM names REPLACE "^\n\\[  FAILED  \\] " "")
    list(JOIN names " " failedNames)
  endif()
endif()

# How it failed, in a line; empty when it passed.
set(verdict "")
if(output MATCHES "wine-watch: printed nothing for [0-9.]+ s; ended its processes: ")
  set(verdict "a hang: printed nothing for ${SILENCE} s; its Wine processes were ended")
elseif(NOT result MATCHES "^[0-9]+$")
  set(verdict "${result}")  # did not end within TIMEOUT, or could not be run
elseif(NOT lost STREQUAL "")
  set(verdict "${lost}, twice")
elseif(NOT result EQUAL 0)
  set(verdict "exit ${result}")
  # What Wine says of a crash, which ends the program with its exception
  # code cut to 8 bits (0xc0000005: 5).
  if(output MATCHES "wine: (Unhandled [^\r\n]*)")
    string(REGEX REPLACE ", starting debugger\\.\\.\\.$" "" crash "${CMAKE_MATCH_1}")
    string(APPEND verdict ", ${crash}")
  endif()
  if(NOT ownCode)
    string(APPEND verdict ", before its own code ran")
  elseif(NOT PLAIN AND NOT output MATCHES "Running main\\(\\) from|\\[==========\\]")
    string(APPEND verdict ", before its first line")
  endif()
elseif(NOT PLAIN AND ran STREQUAL "?")
  # A 64-bit program's process that ends unasked (a SIGKILL) leaves start.exe
  # exit 0.
  set(verdict "exit 0 without GoogleTest's closing lines")
endif()
string(REGEX REPLACE "[\t\r\n]+" " " verdict "${verdict}")

if(RESULTS)
  file(MAKE_DIRECTORY "${RESULTS}")
  file(WRITE "${RESULTS}/${ENTRY}.txt"
       "${COLUMN}\t${ROW}\t${SHARD}/${SHARDS}\t${ran}\t${passed}\t${skipped}\t${failed}\t${seed}\t${again}\t${ENTRY}"
       "\t${verdict}\t${failedNames}\n")
endif()

if(NOT verdict STREQUAL "")
  set(program "${PROGRAM}")
  if(ARGS)
    string(APPEND program " ${ARGS}")
  endif()
  if(PLAIN)
    message(FATAL_ERROR "${ENTRY} failed: ${program}: ${verdict}")
  endif()
  string(REPLACE "." "\\." pattern "${ENTRY}")
  message("${ENTRY} failed (${verdict}) in the order of seed ${seed}${part}. That order again:\n"
          "  GLINTWORK_TEST_SEED=${seed} scripts/test.sh -R '^${pattern}$'\n"
          "or the program itself, ${program}, with --gtest_shuffle --gtest_random_seed=${seed}")
  if(SHARDS GREATER 1)
    message("  and GTEST_TOTAL_SHARDS=${SHARDS} GTEST_SHARD_INDEX=${index} in its environment")
  endif()
  message(FATAL_ERROR "${ENTRY} failed")
endif()
