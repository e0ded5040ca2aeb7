#!/usr/bin/env bash
# Builds both DLLs and runs the whole test suite of both architectures under
# Wine, in private prefixes and on private X displays, ending with CTest's
# summary and the count of cases each test program ran:
#   scripts/test.sh [--toolchain gcc|clang] [--each] [ctest argument...]
# (e.g. -R Entry). gcc is the default; clang builds with the clang presets.
# Each test program runs whole, in shuffled order (long ones in shards);
# --each runs each case in a process of its own instead, for pinpointing.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
root="${GLINTWORK_BUILD_ROOT:-$repo/build}"
source "$repo/scripts/toolchain.sh"
toolchain_parse "$@"
each=0
ctest_args=()
for arg in ${toolchain_rest[@]+"${toolchain_rest[@]}"}; do
  if [ "$arg" = --each ]; then each=1; else ctest_args+=("$arg"); fi
done

"$repo/scripts/install-deps.sh" --toolchain "$toolchain"
"$repo/scripts/build.sh" --toolchain "$toolchain"

# One CTest run over both build trees, so one summary closes the run.
all="$root/all"
[ "$toolchain" = gcc ] || all="$root/all-$toolchain"
mkdir -p "$all"
trees=("$root/${toolchain_presets[0]}" "$root/${toolchain_presets[1]}")
printf 'subdirs("%s" "%s")\n' "${trees[@]}" > "$all/CTestTestfile.cmake"

source "$repo/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$root/wine"

# Every test that runs a program under Wine holds one slot of the resource
# wine<dpi> (tests/CMakeLists.txt, glintwork_isolate_test): a prefix, a
# wineserver and an X display of its own (scripts/wine-run.sh), so tests that
# use the settings file, the keyboard or the screen run side by side. As many
# slots at 96 DPI as jobs; a few at each other scale, where few programs run.
jobs="$(nproc 2>/dev/null || echo 2)"
slots() {
  local count="$1" i list=""
  for ((i = 0; i < count; i++)); do list+="${list:+,}{\"id\":\"$i\",\"slots\":1}"; done
  printf '[%s]' "$list"
}
dpi_slots=$((jobs < 4 ? jobs : 4))
printf '{"version":{"major":1,"minor":0},"local":[{"wine96":%s,"wine120":%s,"wine144":%s,"wine192":%s}]}\n' \
  "$(slots "$jobs")" "$(slots "$dpi_slots")" "$(slots "$dpi_slots")" "$(slots "$dpi_slots")" > "$all/wine-slots.json"

# Each program run leaves its count of cases in its tree's test-results
# (tests/support/RunProgram.cmake).
for tree in "${trees[@]}"; do rm -rf "$tree/test-results"; done
if [ "$each" = 1 ]; then
  export GLINTWORK_TEST_EACH=1
  form=(-LE whole)
else
  unset GLINTWORK_TEST_EACH
  form=()
fi

cd "$all"
# No test gets a second run: a test that fails now and then is a fault to be
# found. (A program whose start Wine lost, as start.exe reports it, runs once
# more with the same seed, and is named below, as is one that had a child
# process of its own started once more; tests/support/RunProgram.cmake.)
set +e
ctest --output-on-failure --timeout 300 -j "$jobs" --resource-spec-file "$all/wine-slots.json" \
  ${form[@]+"${form[@]}"} ${ctest_args[@]+"${ctest_args[@]}"} 2>&1 | tee "$all/ctest.log"
status=${PIPESTATUS[0]}
set -e

# What ran: the cases of each program, by architecture, as GoogleTest counted
# them; every entry that failed, with how (the runner's word, or CTest's for an
# entry that ran no program under Wine); and the time of all tests summed.
# The entries CTest counted failed, from its own list: "\t 12 - x64.name (Failed)".
awk '/^The following tests FAILED:/ { list = 1; next }
     list && match($0, /^[ \t]*[0-9]+ - [^ ]+ \(/) {
       name = $0; sub(/^[ \t]*[0-9]+ - /, "", name); sub(/ .*/, "", name)
       why = $0; sub(/^[^(]*\(/, "", why); sub(/\).*/, "", why)
       printf "ctest\t%s\t%s\n", name, why; next }
     list { list = 0 }
     /tests passed, [0-9]+ tests? failed out of [0-9]+/ { printf "ctest-total\t%s\n", $NF }' \
  "$all/ctest.log" > "$all/ctest-failed.txt"
for tree in "${trees[@]}"; do
  for result in "$tree"/test-results/*.txt; do if [ -f "$result" ]; then cat "$result"; fi; done
done | LC_ALL=C sort -t $'\t' -k2,2 -k1,1r | awk -F'\t' -v ctestList="$all/ctest-failed.txt" '
  FILENAME == ctestList {
    if ($1 == "ctest") { ctestFailed[$2] = $3; nctest++; ctestOrder[nctest] = $2 }
    if ($1 == "ctest-total") total = $2
    next
  }
  {
    col = $1; row = $2; entry = $10
    if (!(row in seen)) { seen[row] = 1; rows[++nrows] = row }
    if (!(col in seencol)) { seencol[col] = 1; cols[++ncols] = col }
    if ($4 == "?") unknown[row, col] = 1
    else if ($4 == "-") plain[row, col] = 1
    else { cases[row, col] += $4; ran += $4; passed += $5; skipped += $6; failed += $7 }
    # The cases of its own list ("Running N tests"), where it ran fewer.
    if ($13 ~ /^[0-9]+$/) { has[row, col] += $13; if ($4 == "?" || $4 + 0 < $13 + 0) short[row, col] = 1 }
    if ($14 ~ /^[0-9.]+$/ && $14 + 0 > silence + 0) { silence = $14; silenceIn = entry; silenceBound = $17 }
    if ($15 ~ /^[0-9.]+$/ && $15 + 0 > longcase + 0) { longcase = $15; caseName = $16; caseIn = entry; caseBound = $18 }
    seed = ($8 == "-") ? "" : ", seed " $8
    if ($9 != "") again = again "  " entry seed ": " $9 "\n"
    if ($11 != "" || ($7 != "?" && $7 != "-" && $7 != 0)) {
      failures = failures "  " entry seed ": " ($11 != "" ? $11 : "failed") ($12 != "" ? "; cases: " $12 : "") "\n"
      nfailed++; reported[entry] = 1
    }
  }
  END {
    # An entry CTest failed that left no result of its own (it ran no program
    # under Wine, or CTest ended it first).
    for (i = 1; i <= nctest; i++) {
      entry = ctestOrder[i]
      if (entry in reported) continue
      failures = failures "  " entry ": " ctestFailed[entry] " (CTest; no result of the runner: see its output above)\n"
      nfailed++
    }
    if (nrows > 0) {
      printf "\nCases each test program ran, by architecture (ran: not a GoogleTest program; ran/has: it ran fewer than its own list has):\n"
      printf "  %-36s", "program"
      for (c = 1; c <= ncols; c++) printf " %7s", cols[c]
      printf "\n"
      for (r = 1; r <= nrows; r++) {
        printf "  %-36s", rows[r]
        for (c = 1; c <= ncols; c++) {
          key = rows[r] SUBSEP cols[c]
          cell = (key in unknown) ? "?" : (key in cases) ? cases[key] : (key in plain) ? "ran" : "-"
          if (key in short) cell = cell "/" has[key]
          printf " %7s", cell
        }
        printf "\n"
      }
      printf "%d cases ran: %d passed, %d skipped, %d failed; ", ran, passed, skipped, failed
    }
    printf "%d%s entries failed%s\n", nfailed, total != "" ? " of " total : "", nfailed ? ":" : ""
    printf "%s", failures
    printf "Started again because Wine lost the start (of the program, or of a child process it started): %s\n", again == "" ? "none" : ""
    printf "%s", again
    if (silence != "")
      printf "Longest silence: %s s (%s), of the %s s bound; longest case: %s s (%s in %s), of the %s s bound\n",
             silence, silenceIn, silenceBound, longcase, caseName, caseIn, caseBound
  }' "$all/ctest-failed.txt" -
awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* sec$/ { n++; s += $(NF - 1) }
     END { if (n) printf "Summed test time: %.0f s in %d entries\n", s, n }' "$all/ctest.log"
exit "$status"
