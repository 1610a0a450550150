#!/usr/bin/env bash
# The quick test command, to run after each change: set-up, one Debug build under
# AddressSanitizer and UndefinedBehaviorSanitizer with warnings as errors, then every test
# that runs on Linux (the tiers unit, process, e2e, window and package). Arguments go to
# ctest: scripts/test.sh -L unit runs one tier, -R e2e a name. scripts/test-all.sh runs
# everything the CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-test -j2
# Most tests wait on a device or a pseudo-terminal, not on a core: run more than two at once.
ctest --test-dir build-test -j4 --output-on-failure -LE "wine|fuzz" "$@"
