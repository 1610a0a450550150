#!/usr/bin/env bash
# Installs, builds, and flashes the bundled sample image onto four simulated Tarnwicks at
# once with orvaneflash-line, each on a line as slow as 115200 baud. One device reports an
# error on its first attempt and is flashed on its retry. Shows the live table (plain lines
# in a pipe), then the summary and the journal, and exits with the launcher's status.
# The output folder and the journal stay in build/run-line/ for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/simulated_device.sh
scripts/build.sh

root=$(pwd)
work=$root/build/run-line
rm -rf "$work"
mkdir -p "$work"
cp samples/orvaneflash.INI samples/flash509.bin samples/source509.bin "$work/"

devices=()
cleanup() {
    for pid in "${devices[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

ports=()
start_device() {  # name, then the simulator's options
    local name=$1
    shift
    start_simulated_device "$work/$name.device" --byte-rate 11520 \
        --expect-algorithm samples/flash509.bin --expect-image samples/source509.bin "$@"
    devices+=("$device_pid")
    ports+=("$device_port")
}
start_device first
start_device second
start_device flaky --scenario error --then success
start_device fourth
echo "Four simulated Tarnwicks on ${ports[*]}"

status=0
(cd "$work" && "$root/build/src/orvaneflash-line" --retry 1 --out "$work/out" \
    --journal "$work/journal.sqlite" "${ports[@]}") ||
    status=$?
echo
echo "--- $work/out/summary.txt"
cat "$work/out/summary.txt"
echo "--- the journal, $work/journal.sqlite (orvaneflash-line --export CSV)"
build/src/orvaneflash-line --export CSV --journal "$work/journal.sqlite"
exit "$status"
