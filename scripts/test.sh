#!/bin/bash
# Installs what is missing, builds both architectures, and runs the whole test
# suite under Wine on a virtual X server, once for the 32-bit build (x86, in
# its own 32-bit Wine prefix) and once for the 64-bit one (x64, in a 64-bit
# prefix); each run ends with CTest's summary and its time. --arch x86 or
# --arch x64 runs one of them only. Other arguments go to ctest.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/arch.sh"
archs=("${TAVREL_ARCHS[@]}")
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --arch)
      [ $# -ge 2 ] && tavrel_is_arch "$2" || { echo "usage: $0 [--arch x86|x64] [ctest arguments]" >&2; exit 2; }
      archs=("$2"); shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
failed=()
for arch in "${archs[@]}"; do
  echo "== Tests of the $arch build"
  start=$SECONDS
  BUILD=$(tavrel_build_dir "$arch") xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$ROOT/scripts/ctest-in-wine.sh" "${args[@]}" || failed+=("$arch")
  echo "== The $arch run took $((SECONDS - start)) s"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: the ${failed[*]} run" >&2
  exit 1
fi
