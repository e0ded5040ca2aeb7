#!/usr/bin/env bash
# Stands in for a slot's X server that dies while a program runs, for the
# runner's own test (RunnerRules.cmake):
#   KillDisplay.sh PIDFILE SECONDS EMULATOR [ARG...]
# Runs EMULATOR ARG..., and after SECONDS ends the X server whose pid PIDFILE
# holds then.
pidfile="$1" delay="$2"
shift 2
( sleep "$delay"; kill "$(cat "$pidfile")" 2>/dev/null ) </dev/null >/dev/null 2>&1 &
exec "$@"
