# Sourced, with ROOT set: the two builds, one per Windows architecture. The
# 32-bit build (x86) is in build/ (or TAVREL_BUILD_DIR), the 64-bit one (x64)
# in the folder x64 inside it; each has its own Wine prefix.
TAVREL_ARCHS=(x86 x64)
tavrel_build_dir() {
  case "$1" in
    x86) echo "${TAVREL_BUILD_DIR:-$ROOT/build}" ;;
    x64) echo "${TAVREL_BUILD_DIR:-$ROOT/build}/x64" ;;
    *) echo "unknown architecture $1 (x86 or x64)" >&2; return 2 ;;
  esac
}
tavrel_toolchain() {
  case "$1" in
    x86) echo "$ROOT/cmake/mingw-i686-posix.cmake" ;;
    x64) echo "$ROOT/cmake/mingw-x86_64-posix.cmake" ;;
  esac
}
# For the options of the scripts: true when $1 names an architecture.
tavrel_is_arch() { [ "$1" = x86 ] || [ "$1" = x64 ]; }
