#!/bin/bash
# Builds and runs the benchmark programs under Wine on a virtual X server,
# those of the 32-bit build, then those of the 64-bit one; --arch x86 or
# --arch x64 first runs one build's only. With names (chapter_file,
# commands, dialogs), runs only those; arguments that start with "-" go to
# each program: "--quick" is the quick form (fewer turns, a row failing only
# past twice its goal) that .ci/run runs. Exits nonzero when a program does
# (a goal missed).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/arch.sh"
if [ "${1:-}" != --arch ]; then
  "$ROOT/scripts/install-deps.sh"
  "$ROOT/scripts/build.sh"
  status=0
  for arch in "${TAVREL_ARCHS[@]}"; do
    echo "=== The $arch build"
    TAVREL_BUILT=1 bash "$0" --arch "$arch" "$@" || status=1
  done
  exit $status
fi
tavrel_is_arch "${2:-}" || { echo "usage: $0 [--arch x86|x64] [names] [-options]" >&2; exit 2; }
BUILD=$(tavrel_build_dir "$2")
export BUILD
shift 2
if [ -z "${TAVREL_BUILT:-}" ]; then
  "$ROOT/scripts/install-deps.sh"
  "$ROOT/scripts/build.sh"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  . "$0/scripts/wine-env.sh"; wine_up; trap wine_down EXIT; wine_test_settings
  names=(); flags=()
  for a in "$@"; do case "$a" in -*) flags+=("$a") ;; *) names+=("$a") ;; esac; done
  if [ ${#names[@]} -eq 0 ]; then names=($(cd "$BUILD/bench" && ls bench_*.exe | sed "s/^bench_//; s/\.exe$//")); fi
  failed=()
  for b in "${names[@]}"; do
    echo "== $b"
    wine "$BUILD/bench/bench_$b.exe" "${flags[@]}" || failed+=("$b")
  done
  if [ ${#failed[@]} -gt 0 ]; then echo "goals missed in: ${failed[*]}"; exit 1; fi
' "$ROOT" "$@"
