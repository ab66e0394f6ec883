#!/bin/bash
# check-dll-image.sh DLL [x86|x64]: the built plug-in as a file, a DLL for
# that architecture (PE32 i386 or PE32+ x86-64; x86 when not given) that
# exports the four plain names and imports only Windows system DLLs.
set -euo pipefail
dll="$1"
arch="${2:-x86}"
case "$arch" in
  x86) format=pei-i386; objdump="${OBJDUMP:-i686-w64-mingw32-objdump}" ;;
  x64) format=pei-x86-64; objdump="${OBJDUMP:-x86_64-w64-mingw32-objdump}" ;;
  *) echo "usage: $0 DLL [x86|x64]" >&2; exit 2 ;;
esac
fail() { echo "FAIL: $*"; exit 1; }

[ "$(basename "$dll")" = "Tavrel_Chapter.tvtp" ] || fail "file name is $(basename "$dll")"
headers=$("$objdump" -p "$dll")
grep -q "file format $format\$" <<<"$headers" || fail "not a $format image"
characteristics=$(sed -n 's/^Characteristics 0x\([0-9a-fA-F]*\)$/\1/p' <<<"$headers")
(( 0x$characteristics & 0x2000 )) || fail "not a DLL (characteristics 0x$characteristics)"

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | sed -n 's/^\s*\[\s*[0-9]*\] //p' | sort | tr '\n' ' ')
[ "$exports" = "TVTFinalize TVTGetPluginInfo TVTGetVersion TVTInitialize " ] || fail "exports: $exports"

allowed=" $(grep -v '^#' "$(dirname "$0")/system-dlls.txt" | tr '\n' ' ') "
for name in $(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z'); do
  case "$allowed" in *" $name "*) ;; *) fail "imports $name" ;; esac
done
echo "PASS: $dll"
