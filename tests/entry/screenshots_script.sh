#!/usr/bin/env bash
# scripts/screenshots.sh: all pictures or none. A server that does not come up and a shell run
# that fails end the script with status 1 and leave the pictures folder as it was.
# Usage: screenshots_script.sh <source dir> <build dir>
set -uo pipefail
SRC=$1
BUILD=$2
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/testlib.sh"

# fake_build NAME PROGRAM: a build folder like BUILD whose PROGRAM only fails.
fake_build() {
  local dir="$WORK/$1" name
  mkdir -p "$dir/bin"
  for name in kiv-seed kiv-appserver kiv-shell; do ln -s "$BUILD/bin/$name" "$dir/bin/$name"; done
  ln -s "$BUILD/modules" "$dir/modules"
  rm "$dir/bin/$2"
  printf '#!/bin/sh\necho "%s: failing on purpose" >&2\nexit 1\n' "$2" > "$dir/bin/$2"
  chmod +x "$dir/bin/$2"
  echo "$dir"
}

# expect NAME STATUS BUILD: runs the script into a folder holding an earlier picture.
expect() {
  local name=$1 status=$2 build=$3 out="$WORK/out-$1" rc=0
  mkdir -p "$out"
  echo earlier > "$out/filled.png"
  KIV_BUILD="$build" KIV_SHOTS_DIR="$out" bash "$SRC/scripts/screenshots.sh" >"$WORK/$name.log" 2>&1 || rc=$?
  if [ "$rc" != "$status" ]; then
    echo "FAIL $name: status $rc, expected $status"; cat "$WORK/$name.log"; failures=$((failures + 1)); return
  fi
  if [ "$status" != 0 ] && { [ "$(cat "$out/filled.png")" != earlier ] || [ -e "$out/moves.png" ]; }; then
    echo "FAIL $name: the pictures folder was changed"; failures=$((failures + 1)); return
  fi
  if [ "$status" = 0 ] && ! { is_png "$out/filled.png" && is_png "$out/moves.png"; }; then
    echo "FAIL $name: the pictures were not written"; failures=$((failures + 1)); return
  fi
  echo "PASS $name"
}

expect "server does not come up" 1 "$(fake_build noserver kiv-appserver)"
expect "a shell run fails" 1 "$(fake_build noshell kiv-shell)"
expect "every picture taken" 0 "$BUILD"
[ "$failures" = 0 ]
