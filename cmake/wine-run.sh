#!/bin/sh
# Runs a Windows program under Wine with the test run's own prefix.
# WINEPREFIX defaults to the prefix inside the build folder that tests use.
: "${WINEPREFIX:=$(dirname "$(readlink -f "$0")")/../build/wineprefix}"
export WINEPREFIX
: "${WINEDEBUG:=-all}"
export WINEDEBUG
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
exec wine "$@"
