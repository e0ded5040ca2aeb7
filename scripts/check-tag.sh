#!/usr/bin/env bash
# Checks that a release tag names this tree's version: scripts/check-tag.sh <tag>
# passes only if the tag is exactly "v" followed by project(VERSION) of
# CMakeLists.txt (compared as strings, character for character), and fails
# with a message otherwise. It needs only bash and sed, so that a release
# job can run it first, before it installs or builds anything. A second
# argument names another CMakeLists.txt to read.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
tag="${1-}"
lists="${2:-$repo/CMakeLists.txt}"

# The first project() call's VERSION, however the call is laid out over lines.
version="$(sed -n '/^[[:space:]]*project[[:space:]]*(/,/)/p' "$lists" | tr '\n' ' ' |
           sed -n 's/^[^)]*[[:space:]]VERSION[[:space:]]\{1,\}\([^[:space:])]*\).*/\1/p')"
if [ -z "$version" ]; then
  echo "check-tag: no project(VERSION) in $lists" >&2
  exit 1
fi
if [ "$tag" != "v$version" ]; then
  echo "check-tag: the tag '$tag' is not v$version, the version in $lists" >&2
  exit 1
fi
echo "check-tag: $tag is the version in $lists"
