#!/usr/bin/env bash
# Set-up, a sanitizer build and every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON
cmake --build build-test -j2
ctest --test-dir build-test -j2 --output-on-failure "$@"
