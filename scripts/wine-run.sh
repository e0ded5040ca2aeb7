#!/usr/bin/env bash
# Runs a Windows program under Wine in the test run's private prefix.
# WINEPREFIX must be set by the caller (scripts/test.sh sets it); we refuse to
# fall back to ~/.wine.
set -eu
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set; run the tests through scripts/test.sh" >&2
  exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
