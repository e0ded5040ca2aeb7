#!/usr/bin/env bash
# Runs a Windows program under Wine in the test run's private prefix.
# WINEPREFIX must be set by the caller (scripts/test.sh sets it); we refuse to
# fall back to ~/.wine.
set -eu
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set; run the tests through scripts/test.sh" >&2
  exit 2
fi
source "$(dirname "$0")/wine-env.sh"
# A one-case entry of `scripts/test.sh --each` (GLINTWORK_ONE_CASE=<entry>,
# from tests/CMakeLists.txt): CTest starts `wine-run.sh <program>
# --gtest_filter=<case> ...`, and the entry runs through the runner, by the
# rules of the whole programs (tests/support/RunProgram.cmake, ONE_CASE),
# which runs the program through this script again. The filter names the case
# as it stands; GoogleTest's filter has no escapes, so each character of the
# name that the filter would read ('-', '*', ':', '?', ' ') is given as '?',
# which matches it and nothing that differs elsewhere.
if [ -n "${GLINTWORK_ONE_CASE:-}" ]; then
  entry="$GLINTWORK_ONE_CASE"
  unset GLINTWORK_ONE_CASE
  IFS='|' read -r cmake runner <<<"$GLINTWORK_ONE_CASE_RUN"
  IFS='|' read -r timeout silence case_limit <<<"$GLINTWORK_ONE_CASE_BOUNDS"
  program="$1"
  shift
  args=()
  for arg; do
    case "$arg" in
      --gtest_filter=*) arg="--gtest_filter=$(printf '%s' "${arg#--gtest_filter=}" | LC_ALL=C sed 's|[^A-Za-z0-9_./]|?|g')" ;;
    esac
    args+=("$arg")
  done
  list="$(IFS=';'; printf '%s' "${args[*]}")"
  exec "$cmake" "-DPROGRAM=$program" "-DARGS=$list" -DONE_CASE=1 "-DEMULATOR=$0" "-DENTRY=$entry" \
    "-DROW=$GLINTWORK_ONE_CASE_ROW" "-DCOLUMN=$GLINTWORK_ONE_CASE_COLUMN" "-DRESULTS=$GLINTWORK_ONE_CASE_RESULTS" \
    "-DTIMEOUT=$timeout" "-DSILENCE=$silence" "-DCASE=$case_limit" -P "$runner"
fi
# A test that holds a CTest resource slot (resource "wine<dpi>", given by
# scripts/test.sh's resource file) runs in that slot's prefix, server and
# display. Without one, GLINTWORK_WINE_DPI picks the run's prefix at that
# display scale (wine_env_add_dpi), and the run's own prefix is the default.
if [ "${CTEST_RESOURCE_GROUP_COUNT:-0}" -gt 0 ] && [ -n "${GLINTWORK_WINE_RUN:-}" ]; then
  type="${CTEST_RESOURCE_GROUP_0:-}"
  allocation_var="CTEST_RESOURCE_GROUP_0_$(printf '%s' "$type" | tr '[:lower:]' '[:upper:]')"
  allocation="${!allocation_var:-}"      # id:<id>,slots:1
  slot="${allocation#id:}"
  slot="${slot%%,*}"
  case "$type:$slot" in
    wine[0-9]*:?*) wine_env_slot "${type#wine}" "$slot" || exit 2 ;;
    *) echo "wine-run.sh: resource group '$type' ($allocation) is not a Wine slot" >&2; exit 2 ;;
  esac
elif [ -n "${GLINTWORK_WINE_DPI:-}" ] && [ "$GLINTWORK_WINE_DPI" != 96 ]; then
  dpi_prefix="${GLINTWORK_WINE_ROOT:-}/dpi$GLINTWORK_WINE_DPI/wineprefix"
  if [ -z "${GLINTWORK_WINE_ROOT:-}" ] || [ ! -f "$dpi_prefix/.glintwork-ready" ]; then
    echo "wine-run.sh: no prefix at $GLINTWORK_WINE_DPI DPI; wine_env_add_dpi makes one (scripts/wine-env.sh)" >&2
    exit 2
  fi
  export WINEPREFIX="$dpi_prefix"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# GLINTWORK_SILENCE_LIMIT=<s> (tests/support/RunProgram.cmake): a program that
# prints nothing for that long, or (GLINTWORK_CASE_LIMIT=<s>) that spends that
# long in one case or between cases, is a hang, and its Wine processes are
# ended; so are the processes it leaves running when it ends
# (scripts/wine-watch.py). GLINTWORK_WATCH_GROUP and GLINTWORK_WATCH_STATS
# name the files that get the group's id and the run's longest silence and
# case. The prefix's slot is set up before the watch starts, and the watch
# tells when the slot's display died while the program ran.
if [ -n "${GLINTWORK_SILENCE_LIMIT:-}" ]; then
  watch=(--silence "$GLINTWORK_SILENCE_LIMIT")
  [ -z "${GLINTWORK_CASE_LIMIT:-}" ] || watch+=(--case "$GLINTWORK_CASE_LIMIT")
  [ -z "${wine_slot_dir:-}" ] || [ -n "${GLINTWORK_USE_DISPLAY:-}" ] || watch+=(--slot "$wine_slot_dir")
  [ -z "${GLINTWORK_WATCH_GROUP:-}" ] || watch+=(--group-file "$GLINTWORK_WATCH_GROUP")
  [ -z "${GLINTWORK_WATCH_STATS:-}" ] || watch+=(--stats "$GLINTWORK_WATCH_STATS")
  unset GLINTWORK_SILENCE_LIMIT GLINTWORK_CASE_LIMIT GLINTWORK_WATCH_GROUP GLINTWORK_WATCH_STATS
  exec python3 "$(dirname "$0")/wine-watch.py" "${watch[@]}" wine "$@"
fi
exec wine "$@"
