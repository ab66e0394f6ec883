# Sourced after wine-env.sh: the sandbox's own Wine prefix, apart from the
# tests' one, set up so that Japanese text shows. With TAVREL_DPI set, one
# prefix per DPI, shown at that DPI.
export WINEPREFIX="$BUILD/wineprefix-sandbox${TAVREL_DPI:+-${TAVREL_DPI}dpi}"
# The screenshots of the tour, one folder per DPI.
SANDBOX_SHOTS="$BUILD/screenshots${TAVREL_DPI:+-${TAVREL_DPI}dpi}"

# Run before wine_up (see wine_dpi).
sandbox_dpi() {
  if [ -n "${TAVREL_DPI:-}" ]; then wine_dpi "$TAVREL_DPI"; fi
}

# Wine ships no font with Japanese glyphs, and the names that the dialogs and
# the window frames ask for ("MS Shell Dlg", Tahoma for the captions) fall
# back to a Latin-only face: the text comes out as boxes. Pointing those names
# at Noto Sans CJK JP (fonts-noto-cjk) fixes that. Marlett draws the caption
# buttons; fonts-wine has it, but Debian's Wine does not find it there.
# Run after wine_up; does its work once per prefix.
sandbox_prefix() {
  local stamp="$WINEPREFIX/.tavrel-sandbox-fonts"
  [ -f "$stamp" ] && return 0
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
  touch "$stamp"
}
