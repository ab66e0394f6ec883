#!/bin/bash
# Runs the sandbox's scripted tour on a virtual X server: the plug-in enabled,
# a recording playing, chapters added, titled in Japanese and saved, both
# dialogs opened, chapters jumped to, the chapters exported from the select
# dialog's context menu, a chapter list picked up beside a recording, the
# plug-in's settings. Writes PNG screenshots of the main window, both
# dialogs, the context menu, the pickup and the settings into
# build/screenshots/ (with TAVREL_DPI set,
# build/screenshots-<DPI>dpi/, at that DPI) and prints their paths. Expects a
# build; TAVREL_ARCH=x64 takes the 64-bit one (build/x64/, its screenshots in
# build/x64/screenshots/).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/arch.sh"
BUILD=$(tavrel_build_dir "${TAVREL_ARCH:-x86}")
export BUILD
TOUR="$BUILD/sandbox-tour"
. "$ROOT/scripts/wine-env.sh"
. "$ROOT/scripts/sandbox-env.sh"
SHOTS="$SANDBOX_SHOTS"
rm -rf "$TOUR"
mkdir -p "$TOUR" "$SHOTS"
rm -f "$SHOTS"/main-window.* "$SHOTS"/edit-dialog.* "$SHOTS"/select-dialog.* "$SHOTS"/context-menu.* \
  "$SHOTS"/import.* "$SHOTS"/pickup.* "$SHOTS"/settings.*

# A desktop of Wine's own: it draws the window frames and captions, which
# with no window manager would not be drawn at all. At another DPI the
# screen grows with it, as a display set to that scaling has the pixels for
# it: the windows, grown with their fonts, still fit.
DESKTOP="$((1280 * ${TAVREL_DPI:-96} / 96))x$((1024 * ${TAVREL_DPI:-96} / 96))"
xvfb-run -a -s "-screen 0 ${DESKTOP}x24" bash -c '
  . "$0/scripts/wine-env.sh"; . "$0/scripts/sandbox-env.sh"
  sandbox_dpi; wine_up; trap wine_down EXIT; sandbox_prefix
  wine explorer /desktop=TavrelSandbox,"$3" "$BUILD/Tavrel_Sandbox.exe" --tour \
    --plugins "$(winepath -w "$1")" --screenshots "$(winepath -w "$2")" </dev/null
' "$ROOT" "$TOUR" "$SHOTS" "$DESKTOP"

REPORT="$TOUR/tour-report.txt"
if ! [ -f "$REPORT" ] || [ "$(tail -n 1 "$REPORT")" != completed ]; then
  echo "The tour did not complete." >&2
  [ -f "$REPORT" ] && sed 's/^log //' "$REPORT" >&2
  exit 1
fi
python3 "$ROOT/sandbox/bmp2png.py" "$SHOTS"/main-window.bmp "$SHOTS"/edit-dialog.bmp "$SHOTS"/select-dialog.bmp \
  "$SHOTS"/context-menu.bmp "$SHOTS"/import.bmp "$SHOTS"/pickup.bmp "$SHOTS"/skip.bmp "$SHOTS"/settings.bmp
echo "The tour completed. Chapter files: $TOUR/Chapter/"
echo "Screenshots:"
for shot in main-window edit-dialog select-dialog context-menu import pickup skip settings; do echo "  $SHOTS/$shot.png"; done
