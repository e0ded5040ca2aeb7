#!/usr/bin/env bash
# Configures and builds both architectures: scripts/build.sh [target...]
# GLINTWORK_BUILD_ROOT picks the build folder (default: build/ in the checkout).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
root="${GLINTWORK_BUILD_ROOT:-$repo/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
for arch in x64 x86; do
  cmake --preset "$arch" -S "$repo" -B "$root/$arch" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$root/$arch" -j "$jobs" --target "$@"
  else
    cmake --build "$root/$arch" -j "$jobs"
  fi
done
