#!/bin/bash
# Installs what is missing, builds, and runs the whole test suite under Wine on
# a virtual X server. Extra arguments go to ctest.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD="${TAVREL_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$ROOT/scripts/ctest-in-wine.sh" "$@"
