#!/usr/bin/env bash
# Installs what building and testing needs on Debian/Ubuntu; does nothing for what is already there.
#   scripts/install-deps.sh [--toolchain gcc|clang]
# clang and lld only for the clang toolchain, which still uses GCC's runtime.
set -euo pipefail
source "$(dirname "$0")/toolchain.sh"
toolchain_parse "$@"

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

pkgs=(cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64
      binutils-mingw-w64-i686 wine wine64 wine32:i386 fonts-wine xvfb xauth googletest
      imagemagick python3 python3-yaml unzip)
if [ "$toolchain" = clang ]; then pkgs+=(clang lld); fi
for p in "${pkgs[@]}"; do have_pkg "$p" || need+=("$p"); done
[ ${#need[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "Installing: ${need[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
