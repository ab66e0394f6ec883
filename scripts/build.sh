#!/bin/bash
# Configures and builds the plug-in, its tools and its tests for both Windows
# architectures, the 64-bit build into build/x64/ and the 32-bit one into
# build/, then the package that users install
# (build/Tavrel_Chapter-<version>.zip, with both).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/arch.sh"
X64=$(tavrel_build_dir x64)
configure_and_build() {
  local arch="$1"; shift
  local build
  build=$(tavrel_build_dir "$arch")
  cmake -S "$ROOT" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$(tavrel_toolchain "$arch")" \
    -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Release}" "$@" >/dev/null
  cmake --build "$build" -j "$(nproc)"
}
configure_and_build x64
configure_and_build x86 -DTAVREL_PACKAGE_WITH="$X64"
cmake --build "$(tavrel_build_dir x86)" --target package
