#!/usr/bin/env bash
# Checks that a release tag names this tree's version: scripts/check-tag.sh <tag>
# passes only if the tag is exactly "v" followed by the VERSION of the first
# project() call in CMakeLists.txt (compared as strings, character for
# character), and fails with a message otherwise. It needs only bash, so that
# a release job can run it first, before it installs or builds anything. A
# second argument names another CMakeLists.txt to read.
#
# The file is read as CMake reads it, far enough to find that call: commands
# in any case, comments (# and #[[ ]]), quoted and bracket arguments (a
# DESCRIPTION that names a version, a ')' inside quotes), and VERSION's own
# argument, quoted or not.
set -euo pipefail
export LC_ALL=C
repo="$(cd "$(dirname "$0")/.." && pwd)"
tag="${1-}"
lists="${2:-$repo/CMakeLists.txt}"

fail() {
  echo "check-tag: $*" >&2
  exit 1
}

[ -r "$lists" ] || fail "cannot read $lists"
text="$(<"$lists")"
text="${text//$'\r'/}"
n=${#text}
i=0

# At text[i] == '[': the length of a bracket opening "[", "="..., "[" there,
# or 0 when there is none; the number of '=' is in bracket_level.
bracket_open() {
  local j=$((i + 1))
  while [ "${text:j:1}" = "=" ]; do j=$((j + 1)); done
  if [ "${text:j:1}" = "[" ]; then
    bracket_level=$((j - i - 1))
    return 0
  fi
  return 1
}

# Moves i past the bracket text that starts at i (its opening already
# checked), leaving its content in token.
skip_bracket() {
  local close="]"
  local k
  for ((k = 0; k < bracket_level; k++)); do close+="="; done
  close+="]"
  local start=$((i + bracket_level + 2))
  local rest="${text:start}"
  case "$rest" in
    *"$close"*) ;;
    *) fail "an unclosed bracket in $lists" ;;
  esac
  token="${rest%%"$close"*}"
  i=$((start + ${#token} + ${#close}))
}

# Moves i past a comment that starts at i ('#').
skip_comment() {
  if [ "${text:i+1:1}" = "[" ]; then
    local saved=$i
    i=$((i + 1))
    if bracket_open; then
      skip_bracket
      return
    fi
    i=$saved
  fi
  while [ $i -lt $n ] && [ "${text:i:1}" != $'\n' ]; do i=$((i + 1)); done
}

# The arguments of the command whose '(' is at i, one an element, with
# quotes and escapes taken off; i ends past its ')'.
read_arguments() {
  args=()
  local depth=0 c
  i=$((i + 1))
  while :; do
    [ $i -lt $n ] || fail "an unclosed command in $lists"
    c="${text:i:1}"
    case "$c" in
      " " | $'\t' | $'\n') i=$((i + 1)) ;;
      "#") skip_comment ;;
      "(") depth=$((depth + 1)); i=$((i + 1)) ;;
      ")")
        i=$((i + 1))
        [ $depth -eq 0 ] && return
        depth=$((depth - 1))
        ;;
      '"')
        token=""
        i=$((i + 1))
        while :; do
          [ $i -lt $n ] || fail "an unclosed quoted argument in $lists"
          c="${text:i:1}"
          if [ "$c" = '"' ]; then i=$((i + 1)); break; fi
          if [ "$c" = "\\" ]; then
            i=$((i + 1))
            c="${text:i:1}"
            [ "$c" = $'\n' ] && c=""  # a line continued
          fi
          token+="$c"
          i=$((i + 1))
        done
        args+=("$token")
        ;;
      "[")
        if bracket_open; then
          skip_bracket
          args+=("$token")
        else
          token="["
          i=$((i + 1))
          read_unquoted
        fi
        ;;
      *)
        token=""
        read_unquoted
        ;;
    esac
  done
}

# The rest of an unquoted argument from i, appended to token.
read_unquoted() {
  local c
  while [ $i -lt $n ]; do
    c="${text:i:1}"
    case "$c" in
      " " | $'\t' | $'\n' | "(" | ")" | "#" | '"') break ;;
      "\\") i=$((i + 1)); c="${text:i:1}" ;;
    esac
    token+="$c"
    i=$((i + 1))
  done
  args+=("$token")
}

version=""
found=""
while [ $i -lt $n ]; do
  c="${text:i:1}"
  case "$c" in
    "#") skip_comment; continue ;;
    [A-Za-z_])
      rest="${text:i}"
      name="${rest%%[!A-Za-z0-9_]*}"
      i=$((i + ${#name}))
      while [ "${text:i:1}" = " " ] || [ "${text:i:1}" = $'\t' ]; do i=$((i + 1)); done
      [ "${text:i:1}" = "(" ] || fail "a command '$name' without '(' in $lists"
      read_arguments
      # project(<name> [VERSION <version>] [DESCRIPTION <text>] [HOMEPAGE_URL <url>] [LANGUAGES <language>...]),
      # its keywords taken as CMake takes them: a keyword is one wherever it stands.
      if [ "${name,,}" = project ]; then
        found=1
        doing=""
        for arg in "${args[@]:1}"; do
          case "$arg" in
            VERSION | DESCRIPTION | HOMEPAGE_URL | LANGUAGES) doing="$arg" ;;
            *)
              [ "$doing" = VERSION ] && version="$arg"
              [ "$doing" = LANGUAGES ] || doing=""
              ;;
          esac
        done
        break
      fi
      ;;
    *) i=$((i + 1)) ;;
  esac
done

[ -n "$found" ] || fail "no project() call in $lists"
[ -n "$version" ] || fail "no project(VERSION) in $lists"
# What CMake takes as a version: up to four whole numbers joined by dots.
if ! [[ "$version" =~ ^[0-9]+(\.[0-9]+){0,3}$ ]]; then
  fail "project(VERSION) in $lists is '$version', not a version"
fi
if [ "$tag" != "v$version" ]; then
  fail "the tag '$tag' is not v$version, the version in $lists"
fi
echo "check-tag: $tag is the version in $lists"
