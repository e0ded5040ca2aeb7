# Sourced by the README's commands: a private Wine prefix, an X server and one
# wineserver for the whole run. Call wine_env_start DIR, and wine_env_stop at exit.
# wine_env_add_dpi DPI (after wine_env_start) adds a prefix at another display
# scale; a program run through scripts/wine-run.sh with GLINTWORK_WINE_DPI=DPI
# runs in it.
# wine_env_slot DPI ID (what scripts/wine-run.sh calls for a test that holds a
# CTest resource slot) makes the slot's own prefix ready: a copy of the run's
# prefix at that DPI, with a server and an X display of its own.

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
    wine_env_xvfb "$root"
    XVFB_PID="$(cat "$root/xvfb.pid")"
    export DISPLAY
  fi
  # Marks what this run started, so that wine_env_stop ends only that.
  export GLINTWORK_WINE_RUN="$$.$(date +%s%N)"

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

# An X server of its own in DIR (its pid in DIR/xvfb.pid), in a session of
# its own and holding none of the caller's pipes; sets DISPLAY. It is the
# child of no process of the caller's (setsid -f forks, and its parent ends at
# once): whatever ends the caller's processes (CMake's execute_process, at its
# timeout, ends a command's children and theirs) leaves it running.
wine_env_xvfb() {
  local dir="$1"
  local fdfile="$dir/xvfb.display"
  rm -f "$fdfile" "$dir/xvfb.pid"
  setsid -f sh -c 'echo $$ > "$1.new" && mv "$1.new" "$1" && exec Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp' \
    sh "$dir/xvfb.pid" "${GLINTWORK_XVFB_SCREEN:-1600x1000x24}" 3>"$fdfile" </dev/null >/dev/null 2>&1
  for _ in $(seq 200); do [ -s "$fdfile" ] && [ -s "$dir/xvfb.pid" ] && break; sleep 0.025; done
  [ -s "$fdfile" ] && [ -s "$dir/xvfb.pid" ] || { echo "Xvfb did not start" >&2; return 1; }
  DISPLAY=":$(cat "$fdfile")"
}

# Whether process PID runs (an ended one that no one has reaped is a zombie),
# and, given NAME, whether its name starts so (a pid that was used again is
# another program's). Builtins alone: it is asked before every entry.
wine_env_running() {
  local pid="$1" name="${2:-}" stat comm
  [ -n "$pid" ] || return 1
  { read -r stat < "/proc/$pid/stat"; } 2>/dev/null || return 1
  stat="${stat##*) }"
  case "${stat%% *}" in Z|X|"") return 1 ;; esac
  [ -z "$name" ] && return 0
  { read -r comm < "/proc/$pid/comm"; } 2>/dev/null || return 1
  case "$comm" in "$name"*) return 0 ;; esac
  return 1
}

# The pid of the wineserver of PREFIX, if one runs: the server works in a
# folder named for the prefix's device and inode.
wine_env_server_pid() {
  local prefix="$1" dev ino want pid
  read -r dev ino < <(stat -c '%d %i' "$prefix" 2>/dev/null) || return 1
  want="$(printf 'server-%x-%x' "$dev" "$ino")"
  for pid in $(pgrep -x 'wineserver(32|64)?'); do
    case "$(readlink "/proc/$pid/cwd" 2>/dev/null)" in */"$want") wine_env_running "$pid" && echo "$pid" && return 0 ;; esac
  done
  return 1
}

# Ends the X server that wine_env_xvfb started in DIR, if it still runs: the
# process of that pid is only taken for it when it has this run's folder in
# its environment.
wine_env_stop_xvfb() {
  local dir="$1" pid
  pid="$(cat "$dir/xvfb.pid" 2>/dev/null)" || return 0
  rm -f "$dir/xvfb.pid"
  # The redirection fails when that process has ended: its message too goes
  # to /dev/null.
  if { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qxF "GLINTWORK_WINE_ROOT=$GLINTWORK_WINE_ROOT"; then
    kill "$pid" 2>/dev/null || true
  fi
}

# Copies prefix FROM to TO. Wine's system folders, which nothing writes to
# after the prefix is made, are hard links to the original's files; all else
# (registry, users' folders, Wine's other folders) is a copy of its own. The
# user's settings of the original are left out: each copy starts without.
wine_env_copy_prefix() {
  local from="$1" to="$2"
  local shared=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
  rm -rf "$to"
  mkdir -p "$to"
  local exclude=() dir
  for dir in "${shared[@]}"; do exclude+=(--exclude="./$dir"); done
  tar -C "$from" "${exclude[@]}" --exclude='./drive_c/users/*/AppData/Local/Harrowfen*' -cf - . |
    tar -C "$to" -xf - || return 1
  for dir in "${shared[@]}"; do
    if [ -d "$from/$dir" ]; then cp -al "$from/$dir" "$to/$dir" || return 1; fi
  done
  rm -f "$to/.glintwork-ready"
}

# Sets the user's display scale in PREFIX (Wine reads LogPixels at process
# start) and lets its server end, so that the registry is on disk.
wine_env_set_dpi() {
  local prefix="$1" dpi="$2"
  WINEPREFIX="$prefix" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    </dev/null >/dev/null 2>&1
  WINEPREFIX="$prefix" wineserver -w
}

# Whether the copy PREFIX is older than the run's prefix it was made from.
wine_env_stale() {
  [ ! -f "$1/.glintwork-ready" ] || [ "$WINEPREFIX/.glintwork-machine" -nt "$1/.glintwork-ready" ]
}

# A copy of the run's prefix whose display scale is DPI, with a persistent
# server of its own. The copy is kept for later runs and made again when the
# run's prefix is newer.
wine_env_add_dpi() {
  local dpi="$1"
  local prefix="$GLINTWORK_WINE_ROOT/dpi$dpi/wineprefix"
  if wine_env_stale "$prefix"; then
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
    # The run's server holds the registry in memory: let it write it out first.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wine_env_copy_prefix "$WINEPREFIX" "$prefix"
    wine_env_set_dpi "$prefix" "$dpi"
    touch "$prefix/.glintwork-ready"
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
  wine_env_no_crash_debugger "$prefix"
  WINEPREFIX="$prefix" wineserver -p
  WINEPREFIX="$prefix" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  GLINTWORK_DPI_PREFIXES="${GLINTWORK_DPI_PREFIXES:-} $prefix"
}

# The prefix of CTest's resource slot ID at DPI, for one test at a time: sets
# WINEPREFIX and DISPLAY to the slot's. The slot's prefix is a copy of the
# run's, kept for later runs and made again when the run's prefix is newer.
# The first test in the slot in a run starts the slot's X server and its
# persistent wineserver, and Wine's services, with none of the test's pipes
# open in them; wine_env_stop ends them. Its messages go to the slot's
# setup.log, shown when it fails.
wine_env_slot() {
  local dpi="$1" id="$2"
  local dir="$GLINTWORK_WINE_ROOT/slot/dpi$dpi-$id"
  local prefix="$dir/wineprefix"
  wine_slot_dir="$dir"
  # Made anew when this run has not used it yet, or when its X server or
  # its wineserver has died since (a slot's services are the slot's, and an
  # entry that ends leaves them running; one that dies of itself must not
  # fail every later entry in the slot).
  if [ "$(cat "$dir/run" 2>/dev/null)" != "$GLINTWORK_WINE_RUN" ] || ! wine_env_slot_running "$dir"; then
    mkdir -p "$dir"
    rm -f "$dir/run"
    if ! wine_env_slot_start "$dpi" "$dir" >"$dir/setup.log" 2>&1; then
      echo "wine-env.sh: the Wine slot $dir could not be set up:" >&2
      cat "$dir/setup.log" >&2
      return 1
    fi
    echo "$GLINTWORK_WINE_RUN" > "$dir/run"
  fi
  export WINEPREFIX="$prefix"
  if [ -z "${GLINTWORK_USE_DISPLAY:-}" ]; then export DISPLAY="$(cat "$dir/display")"; fi
}

# Whether the services of the slot in DIR still run: its X server and its
# wineserver (their pids in DIR/xvfb.pid and DIR/server.pid).
wine_env_slot_running() {
  local dir="$1" pid
  if [ -z "${GLINTWORK_USE_DISPLAY:-}" ]; then
    { read -r pid < "$dir/xvfb.pid"; } 2>/dev/null && wine_env_running "$pid" Xvfb || return 1
  fi
  { read -r pid < "$dir/server.pid"; } 2>/dev/null && wine_env_running "$pid" wineserver
}

# Ends the Wine processes of PREFIX that outlived its wineserver: a server
# that died (killed, or crashed) leaves Wine's services of the prefix, such
# as winedevice.exe, running for ever, and no later `wineserver -k` reaches
# them. Only for a prefix whose server is known to be gone.
wine_env_end_orphans() {
  local prefix="$1" environ pid
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    [ "$pid" != "$$" ] && [ "$pid" != "${BASHPID:-$$}" ] || continue
    if grep -qzxF "WINEPREFIX=$prefix" "$environ" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
}

# Ends the wineserver of the slot in DIR and every Wine process it serves;
# where it died, the processes it left.
wine_env_end_slot_server() {
  local dir="$1" pid=""
  local prefix="$dir/wineprefix"
  { read -r pid < "$dir/server.pid"; } 2>/dev/null || true
  if [ -n "$pid" ] && ! wine_env_running "$pid" wineserver; then wine_env_end_orphans "$prefix"; fi
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  rm -f "$dir/server.pid"
}

wine_env_slot_start() {
  local dpi="$1" dir="$2"
  local prefix="$dir/wineprefix"
  # A server left from an earlier run would serve a display that is gone.
  wine_env_end_slot_server "$dir"
  wine_env_stop_xvfb "$dir"
  if [ -z "${GLINTWORK_USE_DISPLAY:-}" ]; then
    wine_env_xvfb "$dir" || return 1
    echo "$DISPLAY" > "$dir/display"
  fi
  if wine_env_stale "$prefix"; then
    wine_env_copy_prefix "$WINEPREFIX" "$prefix" || return 1
    if [ "$dpi" != 96 ]; then wine_env_set_dpi "$prefix" "$dpi" || return 1; fi
    touch "$prefix/.glintwork-ready"
  fi
  # A slot kept from a run before the debugger was turned off.
  wine_env_no_crash_debugger "$prefix"
  WINEPREFIX="$prefix" setsid -w wineserver -p </dev/null || return 1
  # The server it left running, once it has settled in its folder.
  rm -f "$dir/server.pid"
  local try
  for try in $(seq 100); do
    wine_env_server_pid "$prefix" > "$dir/server.pid" && break
    sleep 0.02
  done
  [ -s "$dir/server.pid" ] || { echo "no wineserver of $prefix runs" >&2; return 1; }
  WINEPREFIX="$prefix" setsid -w wine cmd /c exit </dev/null || true
}

wine_env_stop() {
  local prefix dir
  local stopping=()
  for dir in "${GLINTWORK_WINE_ROOT:-/nonexistent}"/slot/*/; do
    [ "$(cat "$dir/run" 2>/dev/null)" = "${GLINTWORK_WINE_RUN:-}" ] || continue
    rm -f "$dir/run"
    ( wine_env_end_slot_server "$dir"
      wine_env_stop_xvfb "$dir" ) &
    stopping+=($!)
  done
  for prefix in ${GLINTWORK_DPI_PREFIXES:-}; do
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  done
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; fi
  local pid
  for pid in ${stopping[@]+"${stopping[@]}"}; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
}
