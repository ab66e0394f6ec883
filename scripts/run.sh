#!/bin/bash
# The main command. Installs what is missing, builds, and starts the sandbox
# (the plug-in between a stand-in host and a stand-in playback driver) under
# Wine on the display. With no display, or with --tour, runs the scripted
# tour on a virtual X server instead, writes screenshots into
# build/screenshots/ and prints their paths. --dpi N shows everything at N
# DPI (144 is 150 %), in a Wine prefix of its own for that DPI, with the
# tour's screenshots in build/screenshots-Ndpi/. --arch x64 runs the 64-bit
# build (build/x64/) instead of the 32-bit one (--arch x86, the default).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/arch.sh"

usage() { echo "usage: $0 [--tour] [--dpi N] [--arch x86|x64]" >&2; exit 2; }
tour=0
export TAVREL_DPI=
export TAVREL_ARCH=x86
while [ $# -gt 0 ]; do
  case "$1" in
    --tour) tour=1 ;;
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
wine "$BUILD/Tavrel_Sandbox.exe" </dev/null
