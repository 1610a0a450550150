#!/usr/bin/env bash
# Set-up, then the Linux suite in two builds: a Debug build under the sanitizers, and an
# optimised build with debug information as packagers make it. Warnings are errors in both.
# Arguments go to ctest (for example -R e2e). Then the Windows program is cross-built with
# mingw-w64 (the whole core with the project's warnings) and tested under Wine, and each
# fuzz target runs for 30 s under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@"
    cmake --build "$dir" -j2
    ctest --test-dir "$dir" -j2 --output-on-failure "${ctest_args[@]}"
}

ctest_args=("$@")
run_suite build-test -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON
run_suite build-relwithdebinfo -DCMAKE_BUILD_TYPE=RelWithDebInfo
scripts/test-windows.sh
scripts/fuzz.sh 30
