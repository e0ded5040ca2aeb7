#!/usr/bin/env bash
# Builds both DLLs and makes the release: build/package/Glintwork-<version>.zip
# (both DLLs, stripped; INSTALL.txt from the README; LICENSE) and
# build/package/index.xml, the release's entry for the package index. Each
# DLL's debug information stays in its build tree, beside the DLL, as
# <dll>.debug, which the DLL names in its debug link. The version comes from
# project(VERSION) in CMakeLists.txt; the index's download address from the
# cache setting GLINTWORK_DOWNLOAD_BASE, which this script passes on:
#   scripts/package.sh [-DGLINTWORK_DOWNLOAD_BASE=https://.../{version}]
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
root="${GLINTWORK_BUILD_ROOT:-$repo/build}"
out="$root/package"

"$repo/scripts/install-deps.sh"
for arch in x64 x86; do
  cmake --preset "$arch" -S "$repo" -B "$root/$arch" "$@" >/dev/null
done
# Only what the archive holds, each tree's DLL, built in parallel.
"$repo/scripts/build.sh" glintwork_plugin >/dev/null

mkdir -p "$out"
# One archive from both build trees: CPack installs each into the same folder,
# the DLLs as built above (installing builds nothing).
cpack --config "$root/x64/CPackConfig.cmake" -B "$out" \
  -D CPACK_INSTALL_CMAKE_PROJECTS="$root/x64;Glintwork;ALL;/;$root/x86;Glintwork;ALL;/" >/dev/null
rm -rf "$out/_CPack_Packages"
cp "$root/x64/index.xml" "$out/index.xml"
version="$(sed -n 's/.*<version name="\([^"]*\)".*/\1/p' "$out/index.xml")"
echo "$out/Glintwork-$version.zip"
echo "$out/index.xml"
