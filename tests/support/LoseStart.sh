#!/usr/bin/env bash
# Stands in for Wine losing a program's start, for the runner's own test
# (RunnerRules.cmake):
#   LoseStart.sh start.exe|nothing|slowly FLAG EMULATOR [ARG...]
# The first time (FLAG does not exist yet) the program is not started: this
# prints start.exe's message and ends 1, or prints nothing and ends 0 (at
# once, or "slowly": after 4 s), as a start that Wine lost does. After that it
# runs EMULATOR ARG... FLAG "always" loses every start.
how="$1" flag="$2"
shift 2
if [ "$flag" = always ] || mkdir "$flag" 2>/dev/null; then
  if [ "$how" = start.exe ]; then
    printf 'Application could not be started, or no application associated with the specified file.\nShellExecuteEx failed: Internal error.\r\n'
    exit 1
  fi
  if [ "$how" = slowly ]; then sleep 4; fi
  exit 0
fi
exec "$@"
