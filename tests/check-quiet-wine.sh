#!/bin/bash
# The test prefix answers a program that asks for a drive's volume
# information (as every file dialog does) without Wine's "Read access denied
# for device" line on stderr. cmd's vol asks for it.
set -euo pipefail
wine_run="$1"
fail() { echo "FAIL: $*"; exit 1; }

prefix="${WINEPREFIX:-$(dirname "$(readlink -f "$wine_run")")/../build/wineprefix}"
drives=$(cd "$prefix/dosdevices" && ls -d ?: | tr '\n' ' ')
[ -n "$drives" ] || fail "no drives in $prefix/dosdevices"
err=$(mktemp)
trap 'rm -f "$err"' EXIT
for drive in $drives; do
  out=$("$wine_run" cmd /c vol "$drive" 2>>"$err" </dev/null | tr -d '\r')
  grep -qi "Volume in drive ${drive%:}" <<<"$out" || fail "vol $drive answered: $out"
done
if grep -i "access denied" "$err"; then fail "Wine complained while asked for $drives"; fi
echo "PASS: vol $drives, nothing on stderr"
