#!/usr/bin/env bash
# Builds both architectures, runs every benchmark program (bench_*.exe in
# build/<arch>/bin) under Wine and prints their figures in one table: a row per
# figure, a column per architecture. Each program's messages go to
# build/bench/<arch>-<program>.log.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
root="${GLINTWORK_BUILD_ROOT:-$repo/build}"
logs="$root/bench"

"$repo/scripts/install-deps.sh"
mkdir -p "$logs"
echo "Building both architectures (log: $logs/build.log)..." >&2
if ! "$repo/scripts/build.sh" >"$logs/build.log" 2>&1; then
  tail -n 25 "$logs/build.log" >&2
  echo "bench.sh: the build failed" >&2
  exit 1
fi

source "$repo/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$root/wine"

figures="$logs/figures.txt"
: >"$figures"
ran=0
for arch in x64 x86; do
  for exe in "$root/$arch/bin"/bench_*.exe; do
    [ -e "$exe" ] || continue
    name="$(basename "$exe" .exe)"
    ran=$((ran + 1))
    echo "Running $name ($arch)..." >&2
    rc=0
    "$repo/scripts/wine-run.sh" "$exe" </dev/null >"$logs/$arch-$name.out" 2>"$logs/$arch-$name.log" || rc=$?
    sed "s/^/$arch\t/" "$logs/$arch-$name.out" >>"$figures"
    [ $rc -eq 0 ] || printf '%s\tFAILED\t%s\t%s\n' "$arch" "$name" "$rc" >>"$figures"
  done
done
if [ $ran -eq 0 ]; then
  echo "No benchmark programs (bench_*.exe) are built yet."
  exit 0
fi
echo >&2
python3 "$repo/scripts/bench-table.py" <"$figures"
