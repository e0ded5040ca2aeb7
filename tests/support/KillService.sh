#!/usr/bin/env bash
# Stands in for a slot's service that dies while a program runs, for the
# runner's own test (RunnerRules.cmake):
#   KillService.sh display|server SLOT SECONDS EMULATOR [ARG...]
# Runs EMULATOR ARG..., and after SECONDS ends the X server of the slot's
# folder SLOT (its pid in SLOT/xvfb.pid), or the wineserver of its prefix
# (its pid in SLOT/server.pid; killed, as a crash would end it).
what="$1" slot="$2" delay="$3"
shift 3
(
  sleep "$delay"
  if [ "$what" = display ]; then
    kill "$(cat "$slot/xvfb.pid")"
  else
    kill -KILL "$(cat "$slot/server.pid")"
  fi
) </dev/null >/dev/null 2>&1 &
exec "$@"
