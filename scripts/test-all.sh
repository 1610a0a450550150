#!/usr/bin/env bash
# Everything the CI runs: the quick command (the Linux suite under the sanitizers), the same
# suite in the optimised build that packagers make, the naming check, the Windows program
# cross-built and tested under Wine, and 30 s of each fuzz target. Writes no tracked file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/test.sh

cmake -S . -B build-relwithdebinfo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-relwithdebinfo -j2
ctest --test-dir build-relwithdebinfo -j4 --output-on-failure -LE "wine|fuzz"

scripts/tidy.sh build-test
scripts/test-windows.sh
scripts/fuzz.sh 30
