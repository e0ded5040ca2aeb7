# Runs one test program whole, or one shard of it (GoogleTest's own sharding),
# in shuffled order, and reports what ran:
#   cmake -DPROGRAM=<exe> [-DEMULATOR=<runner>] -DENTRY=<test name> -DROW=<program>
#         -DCOLUMN=<arch> [-DSHARD=<i> -DSHARDS=<n>] [-DRESULTS=<folder>] [-DTIMEOUT=<s>]
#         -P RunProgram.cmake
# The seed of the order is chosen here, not by the program, and printed, so
# that a failing order can be run again as it was: GLINTWORK_TEST_SEED=<seed>
# in the environment runs with that seed. A program that printed nothing at
# all (under Wine: it was never started) runs once more with the same seed,
# and its result says so, as it does when a child process it started had to
# be started once more. RESULTS gets one line per run, which
# scripts/test.sh adds up: column, row, shard, cases ran, passed, skipped,
# failed, seed, whether it ran again (1: the program, 2: a child
# process), entry, the failed cases.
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

if(DEFINED ENV{GLINTWORK_TEST_SEED} AND NOT "$ENV{GLINTWORK_TEST_SEED}" STREQUAL "")
  set(seed "$ENV{GLINTWORK_TEST_SEED}")
else()
  # 10000-99999: never 0, which would make GoogleTest take the time instead.
  string(RANDOM LENGTH 1 ALPHABET 123456789 first)
  string(RANDOM LENGTH 4 ALPHABET 0123456789 rest)
  set(seed "${first}${rest}")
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
message("${ENTRY}: seed ${seed}${part}${slot}")
set(retried 0)
foreach(attempt 1 2)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} --gtest_shuffle --gtest_random_seed=${seed} --gtest_color=no
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT ${TIMEOUT})
  if(result EQUAL 0 OR output MATCHES "Running main\\(\\) from|\\[==========\\]" OR attempt EQUAL 2)
    break()
  endif()
  message("${output}")
  message("${ENTRY}: the program printed nothing of its own (exit: ${result}): "
          "running it once more, with the same seed ${seed}")
  set(retried 1)
endforeach()
message("${output}")
# A child process (a case's own, a helper) that Wine did not start at first,
# and that was started once more (tests/support/ChildStart.h).
if(output MATCHES "Wine did not start [^\n]*: starting it once more")
  set(retried 2)
endif()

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
# The failed cases, as the program's closing list names them.
set(failedNames "")
string(FIND "${output}" "[  FAILED  ] ${failed} test" listAt REVERSE)
if(NOT failed STREQUAL "?" AND failed GREATER 0 AND listAt GREATER -1)
  string(SUBSTRING "${output}" ${listAt} -1 list)
  string(REGEX MATCHALL "\n\\[  FAILED  \\] [^ ,\n]+" names "${list}")
  list(TRANSFORM names REPLACE "^\n\\[  FAILED  \\] " "")
  list(JOIN names " " failedNames)
endif()
if(RESULTS)
  file(MAKE_DIRECTORY "${RESULTS}")
  file(WRITE "${RESULTS}/${ENTRY}.txt"
       "${COLUMN}\t${ROW}\t${SHARD}/${SHARDS}\t${ran}\t${passed}\t${skipped}\t${failed}\t${seed}\t${retried}\t${ENTRY}"
       "\t${failedNames}\n")
endif()

if(NOT result EQUAL 0)
  string(REPLACE "." "\\." pattern "${ENTRY}")
  message("${ENTRY} failed (exit: ${result}) in the order of seed ${seed}${part}. That order again:\n"
          "  GLINTWORK_TEST_SEED=${seed} scripts/test.sh -R '^${pattern}$'\n"
          "or the program itself with --gtest_shuffle --gtest_random_seed=${seed}")
  if(SHARDS GREATER 1)
    message("  and GTEST_TOTAL_SHARDS=${SHARDS} GTEST_SHARD_INDEX=${index} in its environment")
  endif()
  message(FATAL_ERROR "${ENTRY} failed")
endif()
