# Sourced: the test run's own Wine prefix inside the build folder.
export WINEPREFIX="$BUILD/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
# A 32-bit build runs in a 32-bit prefix, a 64-bit one (tavrel-arch x64) in a
# 64-bit prefix, where Wine runs 64-bit programs beside 32-bit ones.
case "$(cat "$BUILD/tavrel-arch" 2>/dev/null)" in x64) export WINEARCH=win64 ;; *) export WINEARCH=win32 ;; esac
wine_up() {
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w   # let the server that made the prefix go first
  fi
  wineserver -p || true   # stays up, so each test program starts in milliseconds
  # Start Wine's own services now, with our output: started later by a test
  # program, they would inherit its pipes and ctest would wait on them.
  wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
}
# Settings of the test prefix, applied once per prefix (the marker names the
# set). Run after wine_up.
wine_test_settings() {
  local marker="$WINEPREFIX/.tavrel-settings-1"
  [ -f "$marker" ] && return 0
  # Without a window manager (Xvfb), Wine waits 2 s on every hide of a
  # window it leaves to the manager; unmanaged windows hide at once.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
  touch "$marker"
}
# The prefix's display scaling: LogPixels in HKCU\Control Panel\Desktop,
# which Wine 8 reads when a process starts. Run before wine_up, with no
# server of the prefix running, so that no process started at the old value
# stays up; does its work once per prefix and value.
wine_dpi() {
  local marker="$WINEPREFIX/.tavrel-dpi-$1"
  [ -f "$marker" ] && return 0
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot -i >/dev/null 2>&1 || true; fi
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 </dev/null
  wineserver -w
  rm -f "$WINEPREFIX"/.tavrel-dpi-*
  touch "$marker"
}
wine_down() { wineserver -k 2>/dev/null || true; }
