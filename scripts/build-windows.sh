#!/usr/bin/env bash
# Cross-builds the Windows program, build-win/src/orvaneflash.exe, and its tests with Debian's
# mingw-w64. Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-windows.sh
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@"
cmake --build build-win -j2
