#!/usr/bin/env bash
# Runs a Windows program under Wine in the test run's private prefix.
# WINEPREFIX must be set by the caller (scripts/test.sh sets it); we refuse to
# fall back to ~/.wine.
set -eu
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set; run the tests through scripts/test.sh" >&2
  exit 2
fi
# GLINTWORK_WINE_DPI picks the run's prefix at that display scale (scripts/wine-env.sh).
if [ -n "${GLINTWORK_WINE_DPI:-}" ] && [ "$GLINTWORK_WINE_DPI" != 96 ]; then
  dpi_prefix="${GLINTWORK_WINE_ROOT:-}/dpi$GLINTWORK_WINE_DPI/wineprefix"
  if [ -z "${GLINTWORK_WINE_ROOT:-}" ] || [ ! -f "$dpi_prefix/.glintwork-ready" ]; then
    echo "wine-run.sh: no prefix at $GLINTWORK_WINE_DPI DPI; scripts/test.sh makes those at 120, 144 and 192" >&2
    exit 2
  fi
  export WINEPREFIX="$dpi_prefix"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
