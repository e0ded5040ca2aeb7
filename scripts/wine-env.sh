# Sourced by the README's commands: a private Wine prefix, an X server and one
# wineserver for the whole run. Call wine_env_start DIR, and wine_env_stop at exit.
# wine_env_add_dpi DPI (after wine_env_start) adds a prefix at another display
# scale; a program run through scripts/wine-run.sh with GLINTWORK_WINE_DPI=DPI
# runs in it.

wine_env_start() {
  local root="$1"
  mkdir -p "$root"
  export GLINTWORK_WINE_ROOT="$root"
  export WINEPREFIX="$root/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64

  # A display of our own unless the caller wants the real one
  # (GLINTWORK_XVFB_SCREEN sets its size, e.g. 2560x1600x24).
  if [ -z "${GLINTWORK_USE_DISPLAY:-}" ]; then
    local fdfile="$root/xvfb.display"
    rm -f "$fdfile"
    Xvfb -displayfd 3 -screen 0 "${GLINTWORK_XVFB_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
    export DISPLAY=":$(cat "$fdfile")"
  fi

  # A server left from an earlier run would serve a display that is gone.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true

  if [ ! -f "$WINEPREFIX/.glintwork-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    # Without a window manager every hide of a top-level window costs ~2 s.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.glintwork-ready"
  fi
  # Wine as packaged here does not look in fonts-wine's folder: without these
  # copies "MS Shell Dlg" and Tahoma come out as DejaVu Sans and the caption
  # buttons as letters.
  if [ -d /usr/share/wine/fonts ]; then
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  # Let Wine finish updating the prefix before the parallel run starts. After
  # Wine itself or the machine's fonts change, the first Wine process updates
  # the prefix (its registry, the fonts it lists there) and starts Wine's
  # services; a test discovery started into that was seen to fail to start
  # its program ("ShellExecuteEx failed"). One process settles it alone, and
  # the server is let end, so that all it started has ended and the registry
  # is on disk, before the run's own server starts.
  local machine
  machine="$(wine --version 2>/dev/null; stat -c %Y /usr/share/wine/wine.inf 2>/dev/null;
             fc-list --format '%{file}\n' 2>/dev/null | LC_ALL=C sort | md5sum)"
  if [ "$machine" != "$(cat "$WINEPREFIX/.glintwork-machine" 2>/dev/null)" ]; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    wineserver -w
    printf '%s\n' "$machine" > "$WINEPREFIX/.glintwork-machine"
  fi
  wine_env_no_crash_debugger "$WINEPREFIX"
  # One persistent server for the run: each program then starts in well under 0.1 s.
  wineserver -p
  # Start Wine's own services now, with no pipe of ours open in them: a test
  # program that started them would leave CTest waiting for its output to end.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# A crashed program ends at once with its exception code: the crash debugger
# of a new prefix (AeDebug, winedbg --auto) would hold it until a test times
# out, and outlive the run. An empty Debugger, in the 64-bit and the 32-bit
# view, leaves Wine none to start. Set on any prefix that lacks it (one made
# by an earlier run, or updated by a new Wine), while no server of its runs.
wine_env_no_crash_debugger() {
  local prefix="$1" view
  awk 'index($0, "\\AeDebug]") { aedebug = 1; next } /^\[/ { aedebug = 0 }
       aedebug && /^"Debugger"=/ { n++; if ($0 != "\"Debugger\"=\"\"") bad = 1 }
       END { exit !(n == 2 && !bad) }' "$prefix/system.reg" 2>/dev/null && return
  for view in 64 32; do
    WINEPREFIX="$prefix" wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Debugger /t REG_SZ /d '' /f /reg:$view >/dev/null 2>&1
  done
  WINEPREFIX="$prefix" wineserver -w
}

# A copy of the run's prefix whose display scale is DPI (Wine reads the user's
# LogPixels at process start), with a persistent server of its own. The copy is
# kept for later runs and made again when the run's prefix is newer.
wine_env_add_dpi() {
  local dpi="$1"
  local prefix="$GLINTWORK_WINE_ROOT/dpi$dpi/wineprefix"
  if [ ! -f "$prefix/.glintwork-ready" ] || [ "$WINEPREFIX/.glintwork-machine" -nt "$prefix/.glintwork-ready" ]; then
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
    # The run's server holds the registry in memory: let it write it out first.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    cp -a "$WINEPREFIX" "$prefix"
    rm -f "$prefix/.glintwork-ready"
    WINEPREFIX="$prefix" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w
    touch "$prefix/.glintwork-ready"
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
  wine_env_no_crash_debugger "$prefix"
  WINEPREFIX="$prefix" wineserver -p
  WINEPREFIX="$prefix" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  GLINTWORK_DPI_PREFIXES="${GLINTWORK_DPI_PREFIXES:-} $prefix"
}

wine_env_stop() {
  local prefix
  for prefix in ${GLINTWORK_DPI_PREFIXES:-}; do
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  done
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; fi
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
}
