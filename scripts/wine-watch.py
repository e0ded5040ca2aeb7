#!/usr/bin/env python3
"""Runs a command in a process group of its own and passes its output through
as it comes:
    wine-watch.py SECONDS COMMAND [ARG...]
When the command prints nothing for SECONDS, it is taken for a hang: every
process of the group (under Wine: start.exe, the program, the processes it
started) is ended, and a last line, which begins with HANG_LINE, names them.
The exit status is the command's (128 + the signal for one a signal ended),
or 124 after a hang.

scripts/wine-run.sh runs a program through this when GLINTWORK_SILENCE_LIMIT
is set (tests/support/RunProgram.cmake sets it). Wine starts a program's
processes in the group of the process that started them, so ending the group
ends them all; the wineserver and Wine's services of the prefix are started
elsewhere and are left alone.
"""
import os
import select
import signal
import subprocess
import sys
import time

HANG_LINE = "wine-watch: printed nothing for "


def group_members(group):
    """(pid, command line) of each process in the process group."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            # The fields after the command name, which may hold spaces.
            fields = stat[stat.rindex(")") + 2:].split()
            if int(fields[2]) != group:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                line = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
            members.append((int(entry), line or "(ended)"))
        except (OSError, ValueError, IndexError):
            pass  # ended meanwhile
    return sorted(members)


def main():
    if len(sys.argv) < 3:
        sys.stderr.write("usage: wine-watch.py SECONDS COMMAND [ARG...]\n")
        return 2
    limit = float(sys.argv[1])
    child = subprocess.Popen(sys.argv[2:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True)
    out = sys.stdout.buffer
    source = child.stdout.fileno()
    last = time.monotonic()
    hung = False
    while True:
        left = last + limit - time.monotonic()
        if left <= 0:
            hung = True
            break
        ready, _, _ = select.select([source], [], [], left)
        if not ready:
            continue
        data = os.read(source, 65536)
        if not data:
            break
        out.write(data)
        out.flush()
        last = time.monotonic()
    if not hung:
        # Output ended: the command itself ends now, or it is a hang too.
        try:
            status = child.wait(max(0.0, last + limit - time.monotonic()))
            return status if status >= 0 else 128 - status
        except subprocess.TimeoutExpired:
            hung = True
    members = group_members(child.pid)
    try:
        os.killpg(child.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    child.wait()
    names = "; ".join(f"{pid} {line}" for pid, line in members) or "none left"
    out.write(f"\n{HANG_LINE}{limit:g} s; ended its processes: {names}\n".encode())
    out.flush()
    return 124


if __name__ == "__main__":
    sys.exit(main())
