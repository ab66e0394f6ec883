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
  wine_quiet_drives
  wineserver -p || true   # stays up, so each test program starts in milliseconds
  # Start Wine's own services now, with our output: started later by a test
  # program, they would inherit its pipes and ctest would wait on them.
  wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
}
# The prefix's Z: is /. Asked for Z:'s volume information (the file dialogs
# ask, and so does cmd's vol), Wine opens the device behind the drive for its
# label, which is the block device mounted at / (dosdevices/z:: where there
# is none); that device is not for a user, nor for root in a container, to
# read, and Wine prints "Read access denied for device" to stderr each time.
# A device link to /dev/null reads as no known file system, which is the
# answer Wine falls back to anyway, and prints nothing.
wine_quiet_drives() {
  local device="$WINEPREFIX/dosdevices/z::"
  if [ -d "$WINEPREFIX/dosdevices" ] && ! [ -L "$device" ]; then ln -s /dev/null "$device"; fi
}
# Wine ships no font with Japanese glyphs, and the names that the dialogs and
# the window frames ask for ("MS Shell Dlg", Tahoma for the captions) fall
# back to a Latin-only face: the text comes out as boxes. Pointing those names
# at Noto Sans CJK JP (fonts-noto-cjk) fixes that. Marlett draws the caption
# buttons; fonts-wine has it, but Debian's Wine does not find it there.
# Run after wine_up.
wine_japanese_fonts() {
  local reg="$WINEPREFIX/tavrel-sandbox-fonts.reg"
  {
    printf 'REGEDIT4\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
    local name
    for name in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "MS UI Gothic" "MS Gothic" "MS PGothic" \
                "Meiryo" "Meiryo UI" "Yu Gothic UI"; do
      printf '"%s"="Noto Sans CJK JP"\r\n' "$name"
    done
  } >"$reg"
  wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1
  local marlett
  for marlett in /usr/share/wine/fonts/marlett.ttf /usr/lib/wine/fonts/marlett.ttf; do
    if [ -f "$marlett" ]; then
      cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
      break
    fi
  done
  # regedit's changes reach the registry files when the server writes them.
}
# Settings of the test prefix, applied once per prefix (the marker names the
# set). Run after wine_up.
wine_test_settings() {
  local marker="$WINEPREFIX/.tavrel-settings-2"
  [ -f "$marker" ] && return 0
  # Without a window manager (Xvfb), Wine waits 2 s on every hide of a
  # window it leaves to the manager; unmanaged windows hide at once.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
  # The fonts the sandbox shows, so that what the tests measure is what it shows.
  wine_japanese_fonts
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
