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

# The settings window again on a machine with many font families: its own
# prefix, whose Fonts folder gets copies of one font under 1,200 names, made
# here and never kept in the checkout. Figures carry the suffix ".many_fonts".
many_fonts_programs=(bench_settings_window bench_font_enumeration)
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
  for arch in x64 x86; do
    for name in "${many_fonts_programs[@]}"; do
      exe="$root/$arch/bin/$name.exe"
      [ -e "$exe" ] || continue
      echo "Running $name ($arch, $many_fonts_count more font families)..." >&2
      rc=0
      "$repo/scripts/wine-run.sh" "$exe" </dev/null >"$logs/$arch-$name-many-fonts.out" 2>"$logs/$arch-$name-many-fonts.log" || rc=$?
      sed -e "s/^BENCH\t\([^\t]*\)/BENCH\t\1.many_fonts/" -e "s/^/$arch\t/" "$logs/$arch-$name-many-fonts.out" >>"$figures"
      [ $rc -eq 0 ] || printf '%s\tFAILED\t%s\t%s\n' "$arch" "$name (many fonts)" "$rc" >>"$figures"
    done
  done
else
  echo "bench.sh: no python3-fonttools; the figures with many fonts are left out" >&2
fi
if [ $ran -eq 0 ]; then
  echo "No benchmark programs (bench_*.exe) are built yet."
  exit 0
fi
echo >&2
python3 "$repo/scripts/bench-table.py" <"$figures"
