#!/usr/bin/env bash
# Builds both DLLs and the demo host, then shows what the plug-in does to the
# host's dialogs, first with the 64-bit build, then with the 32-bit one.
#
#   scripts/demo.sh                 interactive when there is a display (DISPLAY
#                                   or GLINTWORK_USE_DISPLAY set), else headless
#   scripts/demo.sh --headless      pictures on a private Xvfb display, even
#                                   when there is a display
#   scripts/demo.sh --interactive   the demo host's window on your display
#   scripts/demo.sh --docs          headless, and the README's two pictures
#                                   (docs/host-dialog.png, docs/settings-window.png)
#                                   made anew from the 64-bit run
#   scripts/demo.sh --dpi 144       any of the above at another display scale
#                                   (120 is 125 %, 144 150 %, 192 200 %), in a
#                                   Wine prefix at that DPI; with --docs it makes
#                                   the README's host dialog at that scale
#                                   (docs/host-dialog-150.png at 144)
#
# Headless, the pictures go to build/demo/<arch>/, or build/demo/dpi<DPI>/<arch>/
# at another scale (GLINTWORK_DEMO_OUT moves them).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
root="${GLINTWORK_BUILD_ROOT:-$repo/build}"
out="${GLINTWORK_DEMO_OUT:-$root/demo}"

usage() { echo "usage: scripts/demo.sh [--headless | --interactive | --docs] [--dpi DPI]" >&2; exit 2; }
mode=""
docs=""
dpi=96
while [ $# -gt 0 ]; do
  case "$1" in
    --headless) mode=headless ;;
    --interactive) mode=interactive ;;
    --docs) mode=headless; docs="$repo/docs" ;;
    --dpi)
      [ $# -ge 2 ] || usage
      case "$2" in '' | *[!0-9]*) echo "demo.sh: --dpi takes a whole number of dots per inch (96 is 100 %)" >&2; exit 2 ;; esac
      dpi=$((10#$2))
      if [ "$dpi" -lt 48 ] || [ "$dpi" -gt 480 ]; then echo "demo.sh: --dpi $dpi is outside 48 to 480" >&2; exit 2; fi
      shift ;;
    *) usage ;;
  esac
  shift
done
scale=$(( (dpi * 100 + 48) / 96 ))
[ "$dpi" -eq 96 ] || out="$out/dpi$dpi"

# On Windows (Git Bash) there is no Wine: build with Visual Studio and run the
# demo host directly, which is interactive there.
case "$(uname -s)" in
  MINGW* | MSYS* | CYGWIN*)
    for arch in x64 x86; do
      echo "Building the $arch DLL and demo host with Visual Studio..."
      cmake --preset "msvc-$arch" -S "$repo" >/dev/null && cmake --build --preset "msvc-$arch" >/dev/null
    done
    for arch in x64 x86; do
      echo "Running the $arch demo host; close its window to go on."
      "$repo/build/msvc-$arch/bin/Release/glintwork_demo.exe"
    done
    exit 0 ;;
esac

if [ -z "$mode" ]; then
  if [ -n "${GLINTWORK_USE_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then mode=interactive; else mode=headless; fi
fi
if [ "$mode" = interactive ]; then
  if [ -z "${DISPLAY:-}" ]; then echo "demo.sh: --interactive needs a display (DISPLAY is not set)" >&2; exit 2; fi
  export GLINTWORK_USE_DISPLAY=1
else
  unset GLINTWORK_USE_DISPLAY
  # Room for the settings window at the largest preset pictured, at the scale asked.
  export GLINTWORK_XVFB_SCREEN="${GLINTWORK_XVFB_SCREEN:-$((2560 * dpi / 96))x$((1600 * dpi / 96))x24}"
fi

"$repo/scripts/install-deps.sh"
mkdir -p "$root"
log="$root/demo-build.log"
echo "Building both DLLs and the demo host (log: $log)..."
if ! "$repo/scripts/build.sh" >"$log" 2>&1; then
  tail -n 25 "$log" >&2
  echo "demo.sh: the build failed; the whole log is in $log" >&2
  exit 1
fi

source "$repo/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$root/wine"
if [ "$dpi" -ne 96 ]; then
  echo "At $dpi DPI ($scale %): a Wine prefix at that display scale..."
  wine_env_add_dpi "$dpi"
  export GLINTWORK_WINE_DPI="$dpi"
fi

dll_of() { [ "$1" = x64 ] && echo reaper_Glintwork_x64.dll || echo reaper_Glintwork_x32.dll; }

if [ "$mode" = interactive ]; then
  echo "Interactive: the demo host opens on display $DISPLAY (scripts/demo.sh --headless takes pictures instead)."
  for arch in x64 x86; do
    echo "$arch ($(dll_of $arch)): Host > Open host dialog, Host > Load plug-in, then the Actions menu."
    echo "  Close the demo host's window to go on."
    "$repo/scripts/wine-run.sh" "$root/$arch/bin/glintwork_demo.exe" </dev/null
  done
  exit 0
fi

echo "Headless (no display): the demo host runs on a private X display and takes pictures."
# montage writes each picture's label in a font of ImageMagick's own list.
label_font="$(convert -list font 2>/dev/null | awk '/Font:/ { print $2; exit }')"
status=0
for arch in x64 x86; do
  dir="$out/$arch"
  mkdir -p "$dir"
  for f in before font2 font3 settings side-by-side; do rm -f "$dir/$f.bmp" "$dir/$f.png"; done
  echo "$arch ($(dll_of $arch)):"
  report="$dir/demo-output.txt"
  width=$(( ${#dir} + 18 ))  # the longest path: side-by-side.png
  set +e
  # A window that nobody can answer would otherwise hold the run for ever.
  timeout 180 "$repo/scripts/wine-run.sh" "$root/$arch/bin/glintwork_demo.exe" --shots "$(winepath -w "$dir" 2>/dev/null)" \
    </dev/null >"$report" 2>&1
  rc=$?
  set -e
  [ $rc -eq 0 ] || status=1
  declare -A shown=()
  while IFS=$'\t' read -r kind file what; do
    case "$kind" in
      SHOT)
        png="$dir/${file%.bmp}.png"
        if convert "$dir/$file" "$png" 2>/dev/null; then
          rm -f "$dir/$file"
          shown[${file%.bmp}]=1
          printf '  %-*s  %s\n' "$width" "$png" "$what"
        else
          echo "  could not convert $dir/$file to PNG"; status=1
        fi ;;
      NOTE) echo "  note: $file" ;;
    esac
  done <"$report"
  [ $rc -eq 0 ] || echo "  the demo host ended with code $rc; its output is in $report"

  # Before, #2 and #3 side by side, as many of them as there are.
  args=()
  [ -n "${shown[before]:-}" ] && args+=(-label "before the plug-in" "$dir/before.png")
  [ -n "${shown[font2]:-}" ] && args+=(-label "Set Font to #2" "$dir/font2.png")
  [ -n "${shown[font3]:-}" ] && args+=(-label "Set Font to #3" "$dir/font3.png")
  if [ ${#args[@]} -gt 3 ]; then
    if montage "${args[@]}" -tile x1 -geometry +16+16 ${label_font:+-font "$label_font"} -pointsize 18 \
         -background white "$dir/side-by-side.png" 2>/dev/null; then
      printf '  %-*s  %s\n' "$width" "$dir/side-by-side.png" "the host dialog before the plug-in, after \"#2\" and after \"#3\", side by side"
    else
      echo "  could not make the side-by-side picture"; status=1
    fi
  else
    echo "  note: no side-by-side picture: it needs the pictures after \"#2\" and \"#3\""
  fi
  unset shown
done

# The README's pictures: 8-bit palette PNGs (the windows have few colours, so
# nothing is lost), the side-by-side cropped to its content, and no time
# stamps, so that an unchanged picture is an unchanged file.
# At another scale only the host dialog, named by the scale.
if [ -n "$docs" ]; then
  mkdir -p "$docs"
  pairs=("side-by-side:host-dialog" "settings:settings-window")
  [ "$dpi" -eq 96 ] || pairs=("side-by-side:host-dialog-$scale")
  for pair in "${pairs[@]}"; do
    from="$out/x64/${pair%%:*}.png"
    to="$docs/${pair#*:}.png"
    crop=()
    [ "${pair%%:*}" = side-by-side ] && crop=(-trim +repage -bordercolor white -border 12)
    if [ -f "$from" ] && convert "$from" "${crop[@]}" -strip -define png:exclude-chunks=date,time "PNG8:$to"; then
      echo "README picture: $to ($(wc -c <"$to") bytes)"
    else
      echo "demo.sh: could not make $to from $from" >&2; status=1
    fi
  done
fi
exit $status
