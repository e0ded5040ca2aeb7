#!/usr/bin/env bash
# Configures and builds both architectures:
#   scripts/build.sh [--toolchain gcc|clang] [target...]
# gcc (the default) uses the x64 and x86 presets, clang the x64-clang and
# x86-clang ones; each builds in its preset's folder under the build root.
# GLINTWORK_BUILD_ROOT picks the build folder (default: build/ in the checkout).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
root="${GLINTWORK_BUILD_ROOT:-$repo/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
source "$repo/scripts/toolchain.sh"
toolchain_parse "$@"
set -- ${toolchain_rest[@]+"${toolchain_rest[@]}"}
for preset in "${toolchain_presets[@]}"; do
  cmake --preset "$preset" -S "$repo" -B "$root/$preset" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$root/$preset" -j "$jobs" --target "$@"
  else
    cmake --build "$root/$preset" -j "$jobs"
  fi
done
