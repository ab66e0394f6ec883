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
# Now and then, on a loaded machine, Wine's own teardown crashes a test
# program after its tests have passed (a SIGSEGV at process exit). A test that
# really fails fails on every try; one that crashed on the way out passes on
# the next.
ctest --output-on-failure -j "$(nproc)" --repeat until-pass:3 "$@"
