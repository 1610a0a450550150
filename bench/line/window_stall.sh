#!/usr/bin/env bash
# The station window's interface thread while many slots flash: N simulated devices (default
# 16) at 115200 baud flashed at once through orvaneflash-line --ui=window on Qt's off-screen
# platform, with ORVANE_UI_STALL_PROBE=1, which has the window say at its end the longest time
# its thread went without serving its events (ui_longest_stall_us=). Prints that figure with
# the run's wall time. Usage: bench/line/window_stall.sh BUILD_DIR [DEVICES [IMAGE_KIB]]
set -euo pipefail
build=$(realpath "${1:?the build folder, such as build-bench}")
devices=${2:-16}
kib=${3:-256}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

head -c $((kib * 1024)) /dev/urandom > "$work/source509.bin"
head -c 4096 /dev/urandom > "$work/flash509.bin"
printf '[orvaneflash]\r\nAlgorithm=flash.bin\r\nImage=source.bin\r\nBaudRate=115200\r\n' \
    > "$work/orvaneflash.INI"
ports=()
for i in $(seq "$devices"); do
    "$build/tools/devsim/orvaneflash-devsim" --byte-rate 11520 --linger-ms 600000 \
        --connect-timeout-ms 600000 > "$work/device-$i" &
    pids+=("$!")
done
for i in $(seq "$devices"); do
    for _ in $(seq 200); do
        [ -s "$work/device-$i" ] && break
        sleep 0.05
    done
    ports+=("$(sed -n '1s/^PORT //p' "$work/device-$i")")
done

started=$(date +%s.%N)
(cd "$work" && QT_QPA_PLATFORM=offscreen ORVANE_UI_STALL_PROBE=1 \
    exec "$build/src/orvaneflash-line" --ui=window --out "$work/out" "${ports[@]}" \
    2> "$work/line.err") &
line=$!
pids+=("$line")
# The window stays after the last run: it is closed once every row is in the journal.
while :; do
    rows=$("$build/src/orvaneflash-line" --export CSV --journal "$work/out/journal.sqlite" \
        2>/dev/null | tail -n +2 | grep -c . || true)
    [ "$rows" -ge "$devices" ] && break
    kill -0 "$line" 2>/dev/null || break
    sleep 0.5
done
ended=$(date +%s.%N)
kill -TERM "$line"
wait "$line" || true
ok=$("$build/src/orvaneflash-line" --export CSV --journal "$work/out/journal.sqlite" |
    grep -c ',ok,' || true)
stall=$(sed -n 's/^ui_longest_stall_us=//p' "$work/line.err")
printf 'devices=%s image_kib=%s flashed=%s wall_s=%.1f ui_longest_stall_us=%s\n' \
    "$devices" "$kib" "$ok" "$(awk "BEGIN { print $ended - $started }")" "$stall"
