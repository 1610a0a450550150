#!/usr/bin/env bash
# Installs, builds, and flashes the bundled sample image onto the simulated Tarnwick with the
# real program; prints what the device saw and exits with the program's status.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/simulated_device.sh
scripts/build.sh

work=$(mktemp -d)
sim=""
cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_simulated_device "$work/device.out" --expect-algorithm samples/flash509.bin \
    --expect-image samples/source509.bin
sim=$device_pid
port=$device_port
echo "Simulated Tarnwick on $port"

status=0
(cd samples && ../build/src/orvaneflash "port=$port" noninteractive stdout) || status=$?
wait "$sim" || true
sim=""
echo "--- what the simulated device saw"
tail -n +2 "$work/device.out"
exit "$status"
