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

# The many-fonts set is made with python3-fonttools, which only this script needs.
install_font_tools() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing python3-fonttools..." >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends python3-fonttools >/dev/null &&
    /usr/bin/python3 -c 'import fontTools'
}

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

# The settings window again on machines with many font families, each set in
# a prefix of its own that the tests never use, and nothing of it in the
# checkout. Figures carry the set's suffix.
font_set_programs=(bench_settings_window bench_font_enumeration)

# Runs the font-set programs of both architectures in the current prefix.
run_font_set() {
  local suffix="$1" label="$2" arch name exe rc
  for arch in x64 x86; do
    # Once untimed: the first program that starts after the prefix's fonts
    # changed makes Wine's cache of their descriptions.
    exe="$root/$arch/bin/bench_font_enumeration.exe"
    [ -e "$exe" ] && "$repo/scripts/wine-run.sh" "$exe" </dev/null >/dev/null 2>&1 || true
    for name in "${font_set_programs[@]}"; do
      exe="$root/$arch/bin/$name.exe"
      [ -e "$exe" ] || continue
      echo "Running $name ($arch, $label)..." >&2
      rc=0
      "$repo/scripts/wine-run.sh" "$exe" </dev/null >"$logs/$arch-$name.$suffix.out" 2>"$logs/$arch-$name.$suffix.log" || rc=$?
      sed -e "s/^BENCH\t\([^\t]*\)/BENCH\t\1.$suffix/" -e "s/^/$arch\t/" "$logs/$arch-$name.$suffix.out" >>"$figures"
      [ $rc -eq 0 ] || printf '%s\tFAILED\t%s\t%s\n' "$arch" "$name ($label)" "$rc" >>"$figures"
    done
  done
}

# A synthetic set: copies of one font under 1,200 names, made here. Suffix
# ".many_fonts".
many_fonts_count=1200
if /usr/bin/python3 -c 'import fontTools' 2>/dev/null || install_font_tools; then
  wine_env_stop
  wine_env_start "$root/wine-many-fonts"
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  # Made again when the count or the script changes.
  made="$fonts/.fontset-$many_fonts_count-$(md5sum "$repo/scripts/make-font-set.py" | cut -c1-12)"
  if [ ! -f "$made" ]; then
    echo "Making $many_fonts_count font families in $fonts..." >&2
    rm -f "$fonts"/fontset-*.ttf "$fonts"/.fontset-*
    /usr/bin/python3 "$repo/scripts/make-font-set.py" /usr/share/wine/fonts/tahoma.ttf "$fonts" "$many_fonts_count"
    touch "$made"
  fi
  run_font_set many_fonts "$many_fonts_count more font families"
else
  echo "bench.sh: no python3-fonttools; the figures with many fonts are left out" >&2
fi

# A real set, as a user's machine may have it: Debian's Noto fonts (about
# 1,200 families), downloaded and unpacked under the build folder, never
# installed, and copied into their own prefix. Suffix ".noto_fonts".
noto_packages=(fonts-noto-core fonts-noto-extra)
noto_root="$root/noto-fonts"
fetch_noto_fonts() {
  local package
  mkdir -p "$noto_root/debs"
  for package in "${noto_packages[@]}"; do
    compgen -G "$noto_root/debs/${package}_*.deb" >/dev/null && continue
    echo "Downloading $package..." >&2
    (cd "$noto_root/debs" && apt-get -qq -o APT::Sandbox::User=root download "$package") || return 1
  done
}
if fetch_noto_fonts; then
  wine_env_stop
  wine_env_start "$root/wine-noto-fonts"
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  # Copied again when the packages change.
  made="$fonts/.noto-$(ls "$noto_root/debs" | md5sum | cut -c1-12)"
  if [ ! -f "$made" ]; then
    echo "Unpacking ${noto_packages[*]} into $fonts..." >&2
    rm -rf "$noto_root/unpacked" "$fonts"/.noto-*
    for deb in "$noto_root/debs"/*.deb; do dpkg-deb -x "$deb" "$noto_root/unpacked"; done
    find "$noto_root/unpacked" -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' \) -exec cp -t "$fonts" {} +
    touch "$made"
  fi
  run_font_set noto_fonts "Debian's Noto fonts"
else
  echo "bench.sh: ${noto_packages[*]} could not be downloaded; the figures with them are left out" >&2
fi
if [ $ran -eq 0 ]; then
  echo "No benchmark programs (bench_*.exe) are built yet."
  exit 0
fi
echo >&2
python3 "$repo/scripts/bench-table.py" <"$figures"
