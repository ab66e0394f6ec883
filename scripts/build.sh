#!/bin/bash
# Configures and builds the plug-in and its tests into build/, then the
# package that users install (build/Tavrel_Chapter-<version>.zip).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="${TAVREL_BUILD_DIR:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686-posix.cmake" \
  -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
cmake --build "$BUILD" --target package
