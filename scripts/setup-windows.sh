#!/usr/bin/env bash
# Installs what the Windows cross-build and its tests under Wine need on Debian 12: the
# mingw-w64 compilers with POSIX threads (64- and 32-bit), Wine, GoogleTest's sources, a virtual X display,
# ImageMagick for the screenshots, wixl for the installer, osslsigncode and OpenSSL for its
# signing test, and the Linux build's own needs (the simulated device).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 g++-mingw-w64-i686-posix
          binutils-mingw-w64-i686 wine wine64 googletest
          fonts-wine xvfb xauth imagemagick fonts-dejavu-core python3 socat
          nlohmann-json3-dev python3-jsonschema wixl osslsigncode openssl)
"$(dirname "${BASH_SOURCE[0]}")/install-packages.sh" --no-install-recommends "${packages[@]}"
