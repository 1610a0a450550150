#!/usr/bin/env bash
# Installs, builds, and flashes the bundled sample image onto the simulated Tarnwick with the
# real program; prints what the device saw and exits with the program's status.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

work=$(mktemp -d)
sim=""
cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

build/tools/devsim/orvaneflash-devsim --expect-algorithm samples/flash509.bin \
    --expect-image samples/source509.bin > "$work/device.out" &
sim=$!
for _ in $(seq 100); do
    [ -s "$work/device.out" ] && break
    sleep 0.1
done
port=$(sed -n '1s/^PORT //p' "$work/device.out")
[ -n "$port" ] || { echo "the simulated device did not start" >&2; exit 1; }
echo "Simulated Tarnwick on $port"

status=0
(cd samples && ../build/src/orvaneflash "port=$port" noninteractive stdout) || status=$?
wait "$sim" || true
sim=""
echo "--- what the simulated device saw"
tail -n +2 "$work/device.out"
exit "$status"
