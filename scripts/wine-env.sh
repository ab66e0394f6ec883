# Sourced: the test run's own Wine prefix inside the build folder.
export WINEPREFIX="$BUILD/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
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
wine_down() { wineserver -k 2>/dev/null || true; }
