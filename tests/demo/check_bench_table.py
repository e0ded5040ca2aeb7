"""scripts/bench-table.py on a fixture: a row per figure in order of first
appearance, a column per architecture, '-' where one lacks the figure, the
unit in its own column unless the architectures disagree, failures listed."""
import subprocess
import sys

FIXTURE = "\n".join([
    "x64\tBENCH\thook.passthrough\t12.5\tns",
    "x64\tsome other line of the program",
    "x86\tBENCH\tdecoder.rate\t95\tMiB/s",
    "x86\tBENCH\thook.passthrough\t14.25\tns",
    "x64\tBENCH\tdecoder.rate\t100\tMB/s",
    "x86\tBENCH\tonly.x86\t3\tms",
    "x86\tBENCH\tbroken line",
    "x86\tFAILED\tbench_ui\t3",
]) + "\n"

EXPECTED_ROWS = [
    ["figure", "x64", "x86", "unit"],
    ["hook.passthrough", "12.5", "14.25", "ns"],
    ["decoder.rate", "100 MB/s", "95 MiB/s"],
    ["only.x86", "-", "3", "ms"],
]


def cells(line):
    # Cells are separated by two or more spaces; values with a unit hold one.
    return [c.strip() for c in line.split("  ") if c.strip()]


def main():
    script = sys.argv[1]
    out = subprocess.run([sys.executable, script], input=FIXTURE, capture_output=True, text=True, check=True).stdout
    lines = out.splitlines()
    failures = []
    got = [cells(l) for l in lines[:len(EXPECTED_ROWS)]]
    if got != EXPECTED_ROWS:
        failures.append(f"rows {got}, expected {EXPECTED_ROWS}")
    rest = lines[len(EXPECTED_ROWS):]
    if len(rest) != 1 or "bench_ui (x86)" not in rest[0] or "code 3" not in rest[0]:
        failures.append(f"failure lines {rest}")
    empty = subprocess.run([sys.executable, script], input="x64\tnothing\n", capture_output=True, text=True).stdout
    if empty.strip() != "no benchmark printed a figure":
        failures.append(f"with no figures: {empty!r}")
    for f in failures:
        print("FAIL:", f)
    if failures:
        print(out)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
