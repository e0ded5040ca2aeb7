#!/usr/bin/env bash
# Stands in for a slot's service that dies while a program runs, for the
# runner's own test (RunnerRules.cmake):
#   KillService.sh display|server SLOT SECONDS EMULATOR [ARG...]
# Runs EMULATOR ARG..., and after SECONDS ends the X server of the slot's
# folder SLOT (its pid in SLOT/xvfb.pid), or the wineserver of its prefix
# (killed, as a crash would end it).
what="$1" slot="$2" delay="$3"
shift 3
(
  sleep "$delay"
  if [ "$what" = display ]; then
    kill "$(cat "$slot/xvfb.pid")"
  else
    # The server works in a folder named for the prefix's device and inode.
    read -r dev ino < <(stat -c '%d %i' "$slot/wineprefix")
    want="$(printf 'server-%x-%x' "$dev" "$ino")"
    for pid in $(pgrep -x 'wineserver(32|64)?'); do
      case "$(readlink "/proc/$pid/cwd")" in */"$want") kill -KILL "$pid" ;; esac
    done
  fi
) </dev/null >/dev/null 2>&1 &
exec "$@"
