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
# No retry: a test that fails once has failed. Wine 8's crash when a process
# exits while one of its threads is still starting is kept out of the test
# programs by their main (tests/support/TestMain.cpp), not hidden by running
# them again.
ctest --output-on-failure -j "$(nproc)" "$@"
