#!/usr/bin/env bash
# Refreshes the screenshots kept in docs/screenshots/: the Qt windows and the station window
# as the screenshot tests draw them under Xvfb, and the Windows program's native dialogs under Wine. The test
# commands draw and check the same pictures in their build trees; only this one writes docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON >/dev/null
cmake --build build-test -j2
ctest --test-dir build-test --output-on-failure -R '^(ui\.qt\.screenshots|line\.window\.screenshots.*)$'
# The launcher's table as an 80x24 terminal shows it, during and after a launch with failures.
ctest --test-dir build-test --output-on-failure -R 'At80x24'
cp build-test/tests/ui/qt/screenshots/*.png build-test/tests/line/window/screenshots/*.png \
    build-test/tests/line/captures/*.txt docs/screenshots/
# The Windows script's tests narrowed to its prefix set-up: only its screenshots are wanted.
ORVANE_SCREENSHOTS="$PWD/docs/screenshots" scripts/test-windows.sh -R '^wine_prefix\.'

