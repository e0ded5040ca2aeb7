#!/bin/sh
# Real disk faults under a test's settings folder, made on the Linux side of
# Wine for a test program that runs this through /bin/sh (tests/settings/
# FaultDisk.h). Each command writes its outcome to RESULT: "ok [text]",
# "cannot <why>" when this machine cannot make the fault at all (not root, no
# mounts allowed), or "error <why>".
#   fault-disk.sh RESULT tmpfs DIR BYTES BEAT    a tmpfs of BYTES over DIR
#   fault-disk.sh RESULT resize DIR BYTES        the tmpfs over DIR, resized
#   fault-disk.sh RESULT readonly DIR BEAT       DIR mounted over itself, read-only
#   fault-disk.sh RESULT unmount DIR             every mount over DIR gone
#   fault-disk.sh RESULT link TARGET LINK        LINK a symbolic link to TARGET
#   fault-disk.sh RESULT readlink LINK           "ok <target>", or "ok -" for no link
#   fault-disk.sh RESULT unlink LINK             LINK gone if it is a link (Wine
#                                                sees no link whose target is gone)
# A mount is never left behind: every mount first clears what an earlier run
# left over DIR, and a watcher started with it unmounts DIR once the test
# stops touching the heartbeat file BEAT (outside DIR) for 5 s, as when the
# test program was killed or crashed.
result="$1"
command="$2"
shift 2
answer() { printf '%s\n' "$*" > "$result.part" && mv -f "$result.part" "$result"; }

mounted() { mountpoint -q "$1" 2>/dev/null; }

clear_mounts() {
  tries=0
  while mounted "$1" && [ "$tries" -lt 20 ]; do
    umount "$1" 2>/dev/null || umount -l "$1" 2>/dev/null
    tries=$((tries + 1))
  done
  ! mounted "$1"
}

# Unmounts DIR once BEAT is older than 5 s (or gone), then ends; ends also
# when DIR is no longer mounted. A session of its own, so that ending the
# test's process group does not end it.
watch_mount() {
  dir="$1"
  beat="$2"
  setsid sh -c '
    dir="$1"; beat="$2"
    while mountpoint -q "$dir" 2>/dev/null; do
      now=$(date +%s)
      seen=$(stat -c %Y "$beat" 2>/dev/null || echo 0)
      if [ $((now - seen)) -gt 5 ]; then
        while mountpoint -q "$dir" 2>/dev/null; do umount "$dir" 2>/dev/null || umount -l "$dir"; done
        exit 0
      fi
      sleep 1
    done' sh "$dir" "$beat" </dev/null >/dev/null 2>&1 &
}

mount_failed() {
  case "$1" in
    *"ermission denied"* | *"ot permitted"* | *"must be superuser"* | *"only root"*) answer "cannot mount here: $1" ;;
    *) answer "error mount: $1" ;;
  esac
}

if [ "$(id -u)" != 0 ] && [ "$command" != link ] && [ "$command" != readlink ] && [ "$command" != unlink ]; then
  answer "cannot mount: not root (uid $(id -u))"
  exit 0
fi

case "$command" in
  tmpfs)
    dir="$1" bytes="$2" beat="$3"
    clear_mounts "$dir" || { answer "error a mount over $dir stays"; exit 0; }
    if out=$(mount -t tmpfs -o "size=$bytes,mode=0777" tmpfs "$dir" 2>&1); then
      watch_mount "$dir" "$beat"
      answer ok
    else
      mount_failed "$out"
    fi
    ;;
  resize)
    dir="$1" bytes="$2"
    if out=$(mount -o "remount,size=$bytes" "$dir" 2>&1); then answer ok; else answer "error remount: $out"; fi
    ;;
  readonly)
    dir="$1" beat="$2"
    clear_mounts "$dir" || { answer "error a mount over $dir stays"; exit 0; }
    if out=$(mount --bind "$dir" "$dir" 2>&1); then
      if out=$(mount -o remount,bind,ro "$dir" 2>&1); then
        watch_mount "$dir" "$beat"
        answer ok
      else
        umount "$dir" 2>/dev/null
        mount_failed "$out"
      fi
    else
      mount_failed "$out"
    fi
    ;;
  unmount)
    if clear_mounts "$1"; then answer ok; else answer "error $1 stays mounted"; fi
    ;;
  link)
    if out=$(ln -sfn "$1" "$2" 2>&1); then answer ok; else answer "error ln: $out"; fi
    ;;
  readlink)
    if [ -L "$1" ]; then answer "ok $(readlink "$1")"; else answer "ok -"; fi
    ;;
  unlink)
    if [ -L "$1" ]; then rm -f "$1"; fi
    if [ -L "$1" ]; then answer "error $1 stays"; else answer ok; fi
    ;;
  *)
    answer "error no command $command"
    ;;
esac
