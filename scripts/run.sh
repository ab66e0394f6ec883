#!/bin/bash
# Installs what is missing, builds the plug-in and says where it is.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD="${TAVREL_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
echo "Plug-in: $BUILD/Tavrel_Chapter.tvtp"
