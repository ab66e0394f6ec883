#!/bin/sh
# Runs a Windows program under Wine with the test run's own prefix. Without
# WINEPREFIX, that is the prefix of the build folder that holds the program
# (the nearest folder above it with a tavrel-arch file), made of that build's
# kind when missing: a 64-bit Wine would make a 64-bit prefix for a 32-bit
# build otherwise.
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$(dirname "$(readlink -f "$1")")
  while [ "$dir" != / ] && [ ! -f "$dir/tavrel-arch" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/tavrel-arch" ] || dir="$(dirname "$(readlink -f "$0")")/../build"
  WINEPREFIX="$dir/wineprefix"
  case "$(cat "$dir/tavrel-arch" 2>/dev/null)" in x64) WINEARCH=win64 ;; *) WINEARCH=win32 ;; esac
  export WINEARCH
fi
export WINEPREFIX
: "${WINEDEBUG:=-all}"
export WINEDEBUG
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
exec wine "$@"
