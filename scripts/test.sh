#!/usr/bin/env bash
# Builds both DLLs and runs the whole test suite of both architectures under
# Wine, in a private prefix and on a private X display, ending with CTest's
# summary: scripts/test.sh [--toolchain gcc|clang] [ctest argument...]
# (e.g. -R Entry). gcc is the default; clang builds with the clang presets.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
root="${GLINTWORK_BUILD_ROOT:-$repo/build}"
source "$repo/scripts/toolchain.sh"
toolchain_parse "$@"
set -- ${toolchain_rest[@]+"${toolchain_rest[@]}"}

"$repo/scripts/install-deps.sh" --toolchain "$toolchain"
"$repo/scripts/build.sh" --toolchain "$toolchain"

# One CTest run over both build trees, so one summary closes the run.
all="$root/all"
[ "$toolchain" = gcc ] || all="$root/all-$toolchain"
mkdir -p "$all"
printf 'subdirs("%s" "%s")\n' "$root/${toolchain_presets[0]}" "$root/${toolchain_presets[1]}" \
  > "$all/CTestTestfile.cmake"

source "$repo/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$root/wine"
for dpi in 120 144 192; do wine_env_add_dpi "$dpi"; done

cd "$all"
# Under heavy parallel load Wine now and then fails to start a program at all
# ("ShellExecuteEx failed") or faults while the process is torn down, after the
# test has passed; a failed test therefore gets one more run. CTest's log
# still shows the first failure.
ctest --output-on-failure --timeout 300 -j "$(nproc 2>/dev/null || echo 2)" --repeat until-pass:2 "$@"
