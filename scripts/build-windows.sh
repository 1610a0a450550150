#!/usr/bin/env bash
# Cross-builds the Windows program, build-win/src/orvaneflash.exe, and its tests with Debian's
# mingw-w64. With --32 first, the 32-bit build into build-win32/ instead. Extra arguments go
# to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-windows.sh
build=build-win
toolchain=cmake/toolchain-mingw64.cmake
if [ "${1:-}" = "--32" ]; then
    shift
    build=build-win32
    toolchain=cmake/toolchain-mingw32.cmake
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@"
cmake --build "$build" -j2
