#!/bin/bash
# The main command. Installs what is missing, builds, and starts the sandbox
# (the plug-in between a stand-in host and a stand-in playback driver) under
# Wine on the display. With no display, or with --tour, runs the scripted
# tour on a virtual X server instead, writes screenshots into
# build/screenshots/ and prints their paths. --dpi N shows everything at N
# DPI (144 is 150 %), in a Wine prefix of its own for that DPI, with the
# tour's screenshots in build/screenshots-Ndpi/. --arch x64 runs the 64-bit
# build (build/x64/) instead of the 32-bit one (--arch x86, the default).
# The sandbox runs inside a Wine desktop: one window, the size of the display,
# in which Wine draws the windows' frames and moves the focus itself, as
# Windows does. On a display with no window manager (an X server alone)
# Wine's windows would otherwise have no title bars, every hide of a dialog
# would wait about 2 s for a manager that never answers, and a closed dialog
# would not give the focus back. --no-desktop runs it on the display itself,
# each window its own, for a display whose window manager does all that.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/arch.sh"

usage() { echo "usage: $0 [--tour] [--dpi N] [--arch x86|x64] [--no-desktop]" >&2; exit 2; }
tour=0
desktop=1
export TAVREL_DPI=
export TAVREL_ARCH=x86
while [ $# -gt 0 ]; do
  case "$1" in
    --tour) tour=1 ;;
    --no-desktop) desktop=0 ;;
    --arch)
      [ $# -ge 2 ] && tavrel_is_arch "$2" || usage
      TAVREL_ARCH="$2"; shift ;;
    --dpi)
      [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage
      TAVREL_DPI="$2"; shift ;;
    *) usage ;;
  esac
  shift
done
if [ -z "${DISPLAY:-}" ]; then tour=1; fi
BUILD=$(tavrel_build_dir "$TAVREL_ARCH")
export BUILD

"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
echo "Plug-in: $BUILD/Tavrel_Chapter.tvtp"

if [ "$tour" = 1 ]; then exec "$ROOT/scripts/sandbox-tour.sh"; fi

. "$ROOT/scripts/wine-env.sh"
. "$ROOT/scripts/sandbox-env.sh"
sandbox_dpi
wine_up
trap wine_down EXIT
sandbox_prefix
echo "Sandbox: $BUILD/Tavrel_Sandbox.exe (chapter files in $BUILD/Plugins/Chapter/)"
if [ "$desktop" = 1 ]; then
  size=$(sandbox_desktop_size)
  echo "In a Wine desktop of $size (--no-desktop: without it)"
  wine explorer "/desktop=Tavrel_Sandbox,$size" "$BUILD/Tavrel_Sandbox.exe" </dev/null
else
  wine "$BUILD/Tavrel_Sandbox.exe" </dev/null
fi
