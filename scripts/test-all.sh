#!/usr/bin/env bash
# Everything the CI runs: the formatting check, the quick command (the Linux suite under the sanitizers), the same
# suite in the optimised build that packagers make, the naming and fault checks, the unit and
# process tiers under ThreadSanitizer, the Windows program cross-built and tested under Wine,
# and 30 s of each fuzz target. Writes no tracked file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/format-check.sh
scripts/test.sh

cmake -S . -B build-relwithdebinfo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-relwithdebinfo -j2
ctest --test-dir build-relwithdebinfo -j4 --output-on-failure -LE "wine|fuzz"

scripts/tidy.sh build-test

# ThreadSanitizer over the tiers that run in-process and as processes: the flash run's worker
# beside its front end, the launcher's database forwarder beside its loop.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TSAN=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-tsan -j2
ctest --test-dir build-tsan -j4 --output-on-failure -L "unit|process"

scripts/test-windows.sh
scripts/fuzz.sh 30
