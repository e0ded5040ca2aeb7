#!/usr/bin/env bash
# The main job: builds both DLLs and runs the demo host with each under Wine.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
root="${GLINTWORK_BUILD_ROOT:-$repo/build}"

"$repo/scripts/install-deps.sh"
"$repo/scripts/build.sh"

source "$repo/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$root/wine"

for arch in x64 x86; do
  echo "== $arch"
  "$repo/scripts/wine-run.sh" "$root/$arch/bin/glintwork_demo.exe"
done
