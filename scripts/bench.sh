#!/bin/bash
# Builds and runs the benchmark programs under Wine on a virtual X server.
# With names (chapter_file, commands, ...), runs only those.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD="${TAVREL_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  . "$0/scripts/wine-env.sh"; wine_up; trap wine_down EXIT; wine_test_settings
  if [ $# -eq 0 ]; then set -- $(cd "$BUILD/bench" && ls bench_*.exe | sed "s/^bench_//; s/\.exe$//"); fi
  for b in "$@"; do echo "== $b"; wine "$BUILD/bench/bench_$b.exe"; done
' "$ROOT" "$@"
