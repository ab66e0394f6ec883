#!/bin/bash
# up PREFIX DPI: makes PREFIX a Wine prefix shown at DPI and keeps its server
# up, with Wine's own services started; down PREFIX: ends that server. For a
# test run at another display scaling; everything goes to /dev/null, so that
# no process left running holds the caller's output open.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="${BUILD:-$ROOT/build}"
. "$ROOT/scripts/wine-env.sh"
export WINEPREFIX="$2"
case "$1" in
  up)
    wine_dpi "$3" </dev/null >/dev/null 2>&1
    wine_up </dev/null >/dev/null 2>&1
    wine_test_settings </dev/null >/dev/null 2>&1
    ;;
  down) wine_down ;;
  *) echo "usage: $0 up|down PREFIX DPI" >&2; exit 2 ;;
esac
