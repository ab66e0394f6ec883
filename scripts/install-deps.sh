#!/bin/bash
# Installs what the build and the tests need on Debian or Ubuntu, when missing.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

have cmake || need+=(cmake)
# What CMake builds with here; cmake only recommends it.
have make || need+=(make)
have i686-w64-mingw32-g++-posix || need+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix)
have i686-w64-mingw32-windres || need+=(binutils-mingw-w64-i686)
have x86_64-w64-mingw32-g++-posix || need+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix)
have x86_64-w64-mingw32-windres || need+=(binutils-mingw-w64-x86-64)
pkg_installed googletest || need+=(googletest)
have wine || need+=(wine)
pkg_installed wine32:i386 || need+=(wine32:i386)
# The 64-bit loader, for the 64-bit build's prefix (wine32 runs the 32-bit one).
pkg_installed wine64 || need+=(wine64)
have xvfb-run || need+=(xvfb xauth)
# xwininfo: the display's size, to which the sandbox's Wine desktop is made.
have xwininfo || need+=(x11-utils)
have python3 || need+=(python3)
# Japanese glyphs in the dialogs, the sandbox and its screenshots (the tour
# takes them itself and writes them as PNG with Python).
pkg_installed fonts-noto-cjk || need+=(fonts-noto-cjk)
# The Japanese locale, in which the console programs' Japanese messages are
# tested (Wine takes the user's UI language from it).
pkg_installed locales-all || need+=(locales-all)
# Wine's own fonts: Marlett draws the buttons of the window captions.
pkg_installed fonts-wine || need+=(fonts-wine)
# The tools that the chapter exports are tested against.
have mkvmerge && have mkvextract || need+=(mkvtoolnix)
have ffmpeg && have ffprobe || need+=(ffmpeg)

if [ ${#need[@]} -eq 0 ]; then exit 0; fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
echo "Installing: ${need[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
