# Sourced by the scripts that build: reads "--toolchain gcc|clang" (gcc when
# it is not given) and leaves the other arguments in toolchain_rest.
#   toolchain          gcc or clang
#   toolchain_presets  the presets of both architectures, 64-bit first
toolchain_parse() {
  toolchain=gcc
  toolchain_rest=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --toolchain) [ $# -ge 2 ] || { echo "--toolchain needs gcc or clang" >&2; exit 2; }
                   toolchain="$2"; shift 2 ;;
      --toolchain=*) toolchain="${1#--toolchain=}"; shift ;;
      *) toolchain_rest+=("$1"); shift ;;
    esac
  done
  case "$toolchain" in
    gcc) toolchain_presets=(x64 x86) ;;
    clang) toolchain_presets=(x64-clang x86-clang) ;;
    *) echo "unknown toolchain '$toolchain': gcc or clang" >&2; exit 2 ;;
  esac
}
