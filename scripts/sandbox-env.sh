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

# The sandbox's prefix shows Japanese text (wine_japanese_fonts). Run after
# wine_up; does its work once per prefix.
sandbox_prefix() {
  local stamp="$WINEPREFIX/.tavrel-sandbox-fonts"
  [ -f "$stamp" ] && return 0
  wine_japanese_fonts
  touch "$stamp"
}

# The display's size as WIDTHxHEIGHT, which the sandbox's Wine desktop takes;
# 1280x1024 when it cannot be found.
sandbox_desktop_size() {
  local size
  size=$(xwininfo -root 2>/dev/null | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2}
    END {if (w > 0 && h > 0) print w "x" h}')
  echo "${size:-1280x1024}"
}
