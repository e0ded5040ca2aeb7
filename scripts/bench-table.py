#!/usr/bin/env python3
"""Gathers benchmark figures into one table: rows are figures, columns the
architectures. Reads lines "<arch>\\tBENCH\\t<name>\\t<value>\\t<unit>" (the
benchmarks' own lines, prefixed with the architecture) and "<arch>\\tFAILED\\t
<program>\\t<code>" from standard input; other lines are ignored."""
import sys

ARCHS = ["x64", "x86"]


def table(lines):
    figures = {}  # name -> {arch: (value, unit)}, in order of first appearance
    failed = []
    for line in lines:
        parts = line.rstrip("\r\n").split("\t")
        if len(parts) >= 5 and parts[1] == "BENCH" and parts[0] in ARCHS:
            figures.setdefault(parts[2], {})[parts[0]] = (parts[3], parts[4])
        elif len(parts) >= 4 and parts[1] == "FAILED":
            failed.append(f"{parts[2]} ({parts[0]}) ended with code {parts[3]}; its figures may be missing")
    rows = [["figure", *ARCHS, "unit"]]
    for name, by_arch in figures.items():
        units = {unit for _, unit in by_arch.values()}
        shared = units.pop() if len(units) == 1 else ""
        cells = []
        for arch in ARCHS:
            if arch not in by_arch:
                cells.append("-")
            else:
                value, unit = by_arch[arch]
                cells.append(value if shared else f"{value} {unit}")
        rows.append([name, *cells, shared])
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    out = []
    for r in rows:
        out.append("  ".join([r[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(r[1:-1], widths[1:-1])] + [r[-1]])
                   .rstrip())
    if len(rows) == 1:
        out = ["no benchmark printed a figure"]
    return out + failed


if __name__ == "__main__":
    print("\n".join(table(sys.stdin)))
