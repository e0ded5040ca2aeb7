# A one-case entry of scripts/test.sh --each under Wine, as GoogleTest's
# listing made it (`wine-run.sh <program> --gtest_filter=<case> ...`), made
# to run through the runner by the rules of the whole programs
# (RunProgram.cmake, ONE_CASE): scripts/wine-run.sh hands an entry marked
# GLINTWORK_ONE_CASE to it. Included by each program's gate
# (tests/CMakeLists.txt) at CTest's start, and by the runner's own test
# (RunnerRules.cmake):
#   glintwork_one_case_entry(<test> ROW <row> COLUMN <arch> RESULTS <folder> CMAKE <cmake>
#                            RUNNER <RunProgram.cmake> TIMEOUT <s> RUN_BOUND <s> SILENCE <s> CASE <s>
#                            SKIPPED <line> [DPI <dpi>])
# CTest takes the entry for skipped on the runner's word alone (SKIPPED, the
# line it prints then), not on a skip line anywhere in the output.
function(glintwork_one_case_entry test)
  cmake_parse_arguments(O "" "ROW;COLUMN;RESULTS;CMAKE;RUNNER;TIMEOUT;RUN_BOUND;SILENCE;CASE;SKIPPED;DPI" "" ${ARGN})
  set(environment "GLINTWORK_ONE_CASE=${test}" "GLINTWORK_ONE_CASE_RUN=${O_CMAKE}|${O_RUNNER}"
                  "GLINTWORK_ONE_CASE_ROW=${O_ROW}" "GLINTWORK_ONE_CASE_COLUMN=${O_COLUMN}"
                  "GLINTWORK_ONE_CASE_RESULTS=${O_RESULTS}"
                  "GLINTWORK_ONE_CASE_BOUNDS=${O_RUN_BOUND}|${O_SILENCE}|${O_CASE}")
  if(O_DPI AND NOT O_DPI EQUAL 96)
    list(APPEND environment "GLINTWORK_WINE_DPI=${O_DPI}")
  endif()
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${O_TIMEOUT}
                       SKIP_REGULAR_EXPRESSION "${O_SKIPPED}")
endfunction()
