#!/bin/bash
# The main command. Installs what is missing, builds, and starts the sandbox
# (the plug-in between a stand-in host and a stand-in playback driver) under
# Wine on the display. With no display, or with --tour, runs the scripted
# tour on a virtual X server instead, writes screenshots into
# build/screenshots/ and prints their paths.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD="${TAVREL_BUILD_DIR:-$ROOT/build}"

tour=0
case "${1:-}" in
  --tour) tour=1 ;;
  "") ;;
  *) echo "usage: $0 [--tour]" >&2; exit 2 ;;
esac
if [ -z "${DISPLAY:-}" ]; then tour=1; fi

"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
echo "Plug-in: $BUILD/Tavrel_Chapter.tvtp"

if [ "$tour" = 1 ]; then exec "$ROOT/scripts/sandbox-tour.sh"; fi

. "$ROOT/scripts/wine-env.sh"
. "$ROOT/scripts/sandbox-env.sh"
wine_up
trap wine_down EXIT
sandbox_prefix
echo "Sandbox: $BUILD/Tavrel_Sandbox.exe (chapter files in $BUILD/Plugins/Chapter/)"
wine "$BUILD/Tavrel_Sandbox.exe" </dev/null
