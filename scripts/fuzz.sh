#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ and runs each for a time budget on a scratch
# copy of its seed corpus. Fails on any crash, leak, hang (over 10 s for one input) or
# sanitizer report. Usage: scripts/fuzz.sh [seconds per target, default 30] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
budget="${1:-30}"
shift || true

packages=(clang libclang-rt-14-dev cmake ninja-build)
"$(dirname "${BASH_SOURCE[0]}")/install-packages.sh" "${packages[@]}"

targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(xmodem_receiver xmodem_sender request_loop settings command_line port_list)
fi

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF -DORVANE_QT=OFF >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]/#/fuzz_}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
summary=()
for t in "${targets[@]}"; do
    mkdir -p "$scratch/$t/corpus" "$scratch/$t/artifacts"
    cp fuzz/corpus/"$t"/* "$scratch/$t/corpus/"
    log="$scratch/$t/log"
    echo "== fuzz_$t for ${budget} s"
    status=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build-fuzz/fuzz/fuzz_$t" -max_total_time="$budget" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$scratch/$t/artifacts/" "$scratch/$t/corpus" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    if [ "$status" -ne 0 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|broken rule" "$log"; then
        failed=1
        tail -40 "$log"
        mkdir -p build-fuzz/artifacts
        cp "$scratch/$t/artifacts/"* build-fuzz/artifacts/ 2>/dev/null || true
        summary+=("fuzz_$t: FAILED (status $status; inputs kept in build-fuzz/artifacts)")
    else
        summary+=("fuzz_$t: ${runs:-?} executions in ${seconds:-?} s, ${rate:-?} per second")
    fi
done
printf '%s\n' "${summary[@]}"
exit "$failed"
