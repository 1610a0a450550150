#!/usr/bin/env bash
# Installs, builds, and runs a station that watches build/run-station/slots/, then plugs
# simulated Tarnwicks into it one after another, as an operator would: each appears as a
# link in the folder, is flashed once, and is unplugged (its link removed, the simulator
# ended) once its run has ended; one is unplugged in the middle of its run. The station shows its table (plain
# lines in a pipe), or the station window with --window, and is stopped at the end.
# The output folder and the journal stay in build/run-station/ for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/simulated_device.sh
ui=()
[ "${1:-}" = "--window" ] && ui=(--ui=window)
scripts/build.sh

root=$(pwd)
work=$root/build/run-station
rm -rf "$work"
mkdir -p "$work/slots"
cp samples/orvaneflash.INI samples/flash509.bin samples/source509.bin "$work/"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Plugs a simulated device into slot $1; its other arguments go to the simulator. It stays
# until it is unplugged, ready to be flashed again (which the station must not do).
declare -A device_of
plug() {
    local slot=$1
    shift
    start_simulated_device "$work/$slot.device" --byte-rate 11520 --then success \
        --connect-timeout-ms 600000 --expect-algorithm samples/flash509.bin \
        --expect-image samples/source509.bin "$@"
    pids+=("$device_pid")
    device_of[$slot]=$device_pid
    echo ">>> plugged a device into $slot ($device_port)"
    ln -s "$device_port" "$work/slots/$slot"
}
unplug() {  # the link goes, and the device with it (its line hangs up)
    rm -f "$work/slots/$1"
    kill "${device_of[$1]}" 2>/dev/null || true
    echo ">>> unplugged $1"
}
# Waits until the journal holds $1 rows.
rows() {
    for _ in $(seq 600); do
        local n
        n=$(build/src/orvaneflash-line --export CSV --journal "$work/journal.sqlite" 2>/dev/null |
            tail -n +2 | grep -c . || true)
        [ "$n" -ge "$1" ] && return 0
        sleep 0.2
    done
    echo "no row $1 in the journal" >&2
    exit 1
}

(cd "$work" && exec "$root/build/src/orvaneflash-line" --watch "${ui[@]}" --station demo-bay \
    --journal "$work/journal.sqlite" --out "$work/out" "$work/slots/*") &
station=$!
pids+=("$station")
sleep 2

plug socket-1
rows 1
unplug socket-1
plug socket-2
plug socket-3 --byte-rate 2000
rows 2
unplug socket-2
sleep 4
unplug socket-3  # in the middle of its run
rows 3
plug socket-3
rows 4
unplug socket-3
plug socket-1
rows 5
sleep 2
kill -TERM "$station"
status=0
wait "$station" || status=$?
echo
echo "--- $work/out/summary.txt"
cat "$work/out/summary.txt"
echo "--- the journal, $work/journal.sqlite (orvaneflash-line --export CSV)"
build/src/orvaneflash-line --export CSV --journal "$work/journal.sqlite"
exit "$status"
