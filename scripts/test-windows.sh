#!/usr/bin/env bash
# The Windows program: cross-built with Debian's mingw-w64 into build-win/, then its unit tests
# and whole-program runs under Wine (against the simulated device of a Linux build in build/),
# all under a virtual X display. Screenshots of the native dialogs go to build-win/screenshots/
# (scripts/screenshots.sh refreshes the ones kept in docs/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-windows.sh
export WINEDEBUG=-all

# The simulated device runs on Linux: only it is built there.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build --target orvaneflash-devsim -j2

scripts/build-windows.sh -DORVANE_DEVSIM="$PWD/build/tools/devsim/orvaneflash-devsim"
python3 tests/win32/check_build.py build-win/src/orvaneflash.exe amd64

# The 32-bit program, as the one it replaces was: built, checked for its processor and its
# manifest, and packaged. Its tests would need Debian's 32-bit Wine (wine32:i386), which is
# not installed (README).
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DORVANE_TESTS=OFF >/dev/null
cmake --build build-win32 --target orvaneflash -j2
python3 tests/win32/check_build.py build-win32/src/orvaneflash.exe x86
(cd build-win32 && cpack -B packages >/dev/null && ls packages/*-x86.msi)

# Nothing the tests run may write outside their folders: Wine's menu builder would put the
# Start menu of a test prefix into the Linux desktop's menus.
started=$(mktemp)
trap 'rm -f "$started"' EXIT
xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir build-win -j2 --output-on-failure "$@"

xvfb-run -a -s "-screen 0 1024x768x24" \
    python3 tests/win32/screenshots.py --build build-win \
        --devsim build/tools/devsim/orvaneflash-devsim --samples samples --out "${ORVANE_SCREENSHOTS:-build-win/screenshots}"

menus=$(find "$HOME/.config/menus" "$HOME/.local/share/applications" \
             "$HOME/.local/share/desktop-directories" "$HOME/.local/share/icons" \
             -newer "$started" 2>/dev/null || true)
if [ -n "$menus" ]; then
    echo "the Wine tests wrote into $HOME:" >&2
    echo "$menus" >&2
    exit 1
fi
