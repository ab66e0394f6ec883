#!/bin/bash
# Runs ctest with one Wine server kept up for the whole run. Expects BUILD and
# a display.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/wine-env.sh"
wine_up
trap wine_down EXIT
wine_test_settings
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"
