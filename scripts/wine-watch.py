#!/usr/bin/env python3
"""Runs a command in a process group of its own, passes its output through
as it comes, and ends it when it hangs:
    wine-watch.py --silence S [--case C] [--slot DIR] [--group-file F]
                  [--stats F] COMMAND [ARG...]
A hang is a command that prints nothing for S seconds, or (whatever it
prints) spends C seconds in one GoogleTest case, or C seconds without
starting or ending one: every process of the group (under Wine: start.exe,
the program, the processes it started) is ended, and a last line names them.
A command whose own process has ended but that left a process of its group
running is ended too, and a last line names what it left. With --slot, the
X server of the slot and the wineserver of its prefix (their pids in
DIR/xvfb.pid and DIR/server.pid) are looked at when the command has ended: a
last line says when one died meanwhile. Every such line begins "wine-watch: "
(the runner, tests/support/RunProgram.cmake, reads them); see the *_LINE
names below. The exit status is the command's (128 + the signal for one a
signal ended), or 124 after a hang.

--group-file names a file that gets the group's id at the start, so that the
runner can end the group itself when its own bound comes first. --stats names
a file that gets the longest silence and the longest case, in seconds, as
"silence\t<s>\tcase\t<s>\t<name>", for the run's summary (scripts/test.sh).

scripts/wine-run.sh runs a program through this when GLINTWORK_SILENCE_LIMIT
is set. Wine starts a program's processes in the group of the process that
started them, so ending the group ends them all; the wineserver and Wine's
services of the prefix, and the slot's X server, are started elsewhere
(scripts/wine-env.sh) and are left alone.
"""
import argparse
import os
import select
import signal
import subprocess
import sys
import time

SILENCE_LINE = "wine-watch: printed nothing for "
CASE_LINE = "wine-watch: spent "
LEFTOVER_LINE = "wine-watch: ended, but left "
DISPLAY_LINE = "wine-watch: the slot's display "
SERVER_LINE = "wine-watch: the slot's wineserver "

# How long a process that the command started may take to end after it.
LEFTOVER_GRACE = 3.0

# GoogleTest's lines that start and end a case, at the start of a line.
CASE_START = b"[ RUN      ] "
CASE_ENDS = (b"[       OK ] ", b"[  FAILED  ] ", b"[  SKIPPED ] ")

# Wine's own processes of the prefix, which a program may start when the
# prefix has none running: the prefix's, not the program's leftovers.
WINE_SERVICES = {"explorer.exe", "services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe",
                 "rpcss.exe", "conhost.exe", "wineboot.exe", "start.exe",
                 "wineserver", "wineserver32", "wineserver64"}


def process_stat(pid):
    """(state letter, group) of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
        # The fields after the command name, which may hold spaces.
        fields = stat[stat.rindex(")") + 2:].split()
        return fields[0], int(fields[2])
    except (OSError, ValueError, IndexError):
        return None


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip() or "(ended)"
    except OSError:
        return "(ended)"


def group_members(group):
    """(pid, command line) of each live process in the process group (an
    ended one that no one has reaped stays a zombie: not counted)."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        stat = process_stat(int(entry))
        if stat and stat[1] == group and stat[0] not in ("Z", "X"):
            members.append((int(entry), command_line(int(entry))))
    return sorted(members)


def image_name(line):
    """The file name of a command line's program: "C:\\a\\b.exe x" -> "b.exe"."""
    first = line.split(" ", 1)[0] if not line.startswith('"') else line[1:].split('"', 1)[0]
    return first.replace("\\", "/").rsplit("/", 1)[-1].lower()


def short_name(line):
    """A command line with its program's folder left out."""
    rest = line.split(" ", 1)[1] if " " in line and not line.startswith('"') else ""
    return (image_name(line) + (" " + rest if rest else "")).strip()


def alive(pid, name=None):
    """Whether PID runs, and (given NAME) is a program whose name starts so."""
    stat = process_stat(pid)
    if stat is None or stat[0] in ("Z", "X"):
        return False
    if name is None:
        return True
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().startswith(name)
    except OSError:
        return False


def slot_pid(slot, name):
    """The pid in the slot's file NAME.pid (scripts/wine-env.sh), or None."""
    try:
        with open(os.path.join(slot, f"{name}.pid")) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def end_group(group):
    """Ends every process of the group; returns what was running, as a line."""
    members = group_members(group)
    try:
        os.killpg(group, signal.SIGKILL)
    except ProcessLookupError:
        pass
    return "; ".join(f"{pid} {line}" for pid, line in members) or "none left"


class Cases:
    """Follows GoogleTest's case lines: which case runs, since when, and the
    longest silence and case seen."""

    def __init__(self, now):
        self.partial = b""
        self.case = None
        self.since = now
        self.longest_case = (0.0, "")
        # Xlib's word that the program's X server went away.
        self.display_broken = False

    def feed(self, data, now):
        lines = (self.partial + data).split(b"\n")
        self.partial = lines.pop()
        for line in lines:
            if line.startswith(b"X connection to ") and b" broken" in line:
                self.display_broken = True
            if line.startswith(CASE_START) or line.startswith(CASE_ENDS):
                took = now - self.since
                if self.case is not None and took > self.longest_case[0]:
                    self.longest_case = (took, self.case)
                self.since = now
                self.case = None
                if line.startswith(CASE_START):
                    self.case = line[len(CASE_START):].strip().decode(errors="replace")


def main():
    parser = argparse.ArgumentParser(description="Runs a command and ends it when it hangs.")
    parser.add_argument("--silence", type=float, required=True)
    parser.add_argument("--case", type=float, default=0.0)
    parser.add_argument("--slot")
    parser.add_argument("--group-file")
    parser.add_argument("--stats")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    if not options.command:
        parser.error("no command")
    silence, case_limit = options.silence, options.case

    server = slot_pid(options.slot, "server") if options.slot else None
    if server is not None and not alive(server, "wineserver"):
        server = None
    child = subprocess.Popen(options.command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True)
    group = child.pid
    if options.group_file:
        with open(options.group_file, "w") as f:
            f.write(f"{group}\n")
    out = sys.stdout.buffer
    source = child.stdout.fileno()
    now = time.monotonic()
    last = now
    longest_silence = 0.0
    cases = Cases(now)
    status = None
    ended_at = None
    hang = None
    leftover = None
    open_pipe = True
    while True:
        now = time.monotonic()
        if status is None:
            code = child.poll()
            if code is not None:
                status = code if code >= 0 else 128 - code
                ended_at = now
        if status is not None:
            # The command has ended: what else of its group still runs is
            # left over, once it has had a moment to end; Wine's services
            # of the prefix are not the program's.
            left = [(pid, line) for pid, line in group_members(group)
                    if image_name(line) not in WINE_SERVICES]
            if not left and not open_pipe:
                break
            if not left and now - ended_at >= 0.5:
                break  # only Wine's services hold the output open
            if left and now - ended_at >= LEFTOVER_GRACE:
                leftover = left
                break
        else:
            if now - last >= silence:
                hang = f"{SILENCE_LINE}{silence:g} s"
                break
            if case_limit and now - cases.since >= case_limit:
                where = f"in case {cases.case}" if cases.case else "without starting or ending a case"
                hang = f"{CASE_LINE}{case_limit:g} s {where}"
                break
        wait = 0.2 if status is not None else min(0.5, max(0.0, last + silence - now))
        if not open_pipe:
            if status is None:
                try:
                    child.wait(wait)  # returns as soon as it ends
                except subprocess.TimeoutExpired:
                    pass
            else:
                time.sleep(0.05)
            continue
        ready, _, _ = select.select([source], [], [], wait)
        if not ready:
            continue
        data = os.read(source, 65536)
        if not data:
            open_pipe = False
            continue
        out.write(data)
        out.flush()
        now = time.monotonic()
        longest_silence = max(longest_silence, now - last)
        last = now
        cases.feed(data, now)

    now = time.monotonic()
    if status is None:
        longest_silence = max(longest_silence, now - last)
    if hang:
        names = end_group(group)
        child.wait()
        out.write(f"\n{hang}; ended its processes: {names}\n".encode())
        status = 124
    elif leftover:
        for pid, _ in leftover:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        names = "; ".join(f"{short_name(line)} (pid {pid})" for pid, line in leftover)
        out.write(f"\n{LEFTOVER_LINE}{names} running; ended them\n".encode())
    if options.slot:
        display = ""
        try:
            with open(os.path.join(options.slot, "display")) as f:
                display = f.read().strip()
        except OSError:
            pass
        xvfb = slot_pid(options.slot, "xvfb")
        # A server that is going away breaks its clients' connections before
        # it has ended: when the program said so, it is given a moment.
        if cases.display_broken:
            for _ in range(40):
                if xvfb is None or not alive(xvfb, "Xvfb"):
                    break
                time.sleep(0.05)
        if xvfb is None or not alive(xvfb, "Xvfb"):
            out.write(f"\n{DISPLAY_LINE}{display} died while it ran\n".encode())
        if server is not None and not alive(server, "wineserver"):
            out.write(f"\n{SERVER_LINE}{server} died while it ran\n".encode())
    out.flush()
    if options.stats:
        longest, name = cases.longest_case
        if cases.case is not None and now - cases.since > longest:
            longest, name = now - cases.since, cases.case
        with open(options.stats, "w") as f:
            f.write(f"silence\t{longest_silence:.1f}\tcase\t{longest:.1f}\t{name}\n")
    return status


if __name__ == "__main__":
    sys.exit(main())
