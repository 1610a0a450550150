#!/usr/bin/env bash
# Set-up, then every test: the Linux suite in two builds (a Debug build under the sanitizers,
# and an optimised build with debug information as packagers make it), the Windows program
# cross-built and tested under Wine, and each fuzz target for a short budget. Warnings are
# errors throughout. Arguments go to ctest for the Linux suites only (for example -R e2e), and
# then the Windows and fuzz parts are left out.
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
((${#ctest_args[@]})) && exit 0

scripts/test-windows.sh
scripts/fuzz.sh 30
