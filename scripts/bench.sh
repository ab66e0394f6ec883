#!/bin/bash
# Builds and runs the benchmark programs under Wine on a virtual X server.
# With names (chapter_file, commands, dialogs), runs only those; arguments
# that start with "-" go to each program: "--quick" is the quick form (fewer
# turns, a row failing only past twice its goal) that .ci/run runs. Exits
# nonzero when a program does (a goal missed).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD="${TAVREL_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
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
