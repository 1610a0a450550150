#!/usr/bin/env bash
# Runs N back-to-back flashes of the sample onto the simulated device with the real program and
# reports failures, the spread of wall times, the peak memory and the most descriptors the
# program held. A failed run's standard error and device report are kept in build/soak-failures/.
# Not part of the tests: ./scripts/soak.sh 1000
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-100}
[ -x build/src/orvaneflash ] && [ -x build/tools/devsim/orvaneflash-devsim ] || scripts/build.sh >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results="$work/results"
: > "$results"

one_run() {  # prints: status device-result seconds peak-kib max-descriptors
    local i=$1 out="$work/device.$1" sim prog fds=0 n start end status=0
    build/tools/devsim/orvaneflash-devsim --expect-algorithm samples/flash509.bin \
        --expect-image samples/source509.bin > "$out" &
    sim=$!
    for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
    local port
    port=$(sed -n '1s/^PORT //p' "$out")
    start=$(date +%s%N)
    (cd samples && exec /usr/bin/time -f "%M" -o "$work/time.$i" \
        ../build/src/orvaneflash "port=$port" noninteractive > /dev/null 2> "$work/stderr.$i") &
    prog=$!
    # The program is the time command's child; count its descriptors while it runs.
    while kill -0 "$prog" 2>/dev/null; do
        for child in $(pgrep -P "$prog" 2>/dev/null); do
            # The program may end between the two looks.
            n=$(ls "/proc/$child/fd" 2>/dev/null | wc -l) || n=0
            ((n > fds)) && fds=$n
        done
        sleep 0.2
    done
    wait "$prog" || status=$?
    end=$(date +%s%N)
    wait "$sim" || true
    local device
    device=$(grep -o 'result=.*' "$out" | head -1)
    if [ "$status" -ne 0 ] || [ "$device" != "result=ok" ]; then
        mkdir -p build/soak-failures
        cp "$out" "build/soak-failures/run$i.device"
        cp "$work/stderr.$i" "build/soak-failures/run$i.stderr"
    fi
    local peak
    peak=$(tail -1 "$work/time.$i" 2>/dev/null || true)
    [[ $peak =~ ^[0-9]+$ ]] || peak=unknown
    # The device's result may hold spaces: it goes last.
    echo "$status $(((end - start) / 1000000)) $peak $fds ${device:-result=none}"
    rm -f "$out" "$work/time.$i" "$work/stderr.$i"
}

for i in $(seq "$runs"); do
    one_run "$i" >> "$results"
    ((i % 50 == 0)) && echo "$i runs done" >&2
done

python3 - "$results" <<'PY'
import statistics, sys
# status, milliseconds, peak KiB, descriptors, device result
rows = [line.rstrip('\n').split(' ', 4) for line in open(sys.argv[1]) if line.strip()]
failed = [r for r in rows if r[0] != '0' or r[4] != 'result=ok']
times = sorted(int(r[1]) / 1000 for r in rows)
peaks = [int(r[2]) for r in rows if r[2].isdigit()]
fds = [int(r[3]) for r in rows]
q = lambda p: times[min(len(times) - 1, int(p * len(times)))]
print(f"runs {len(rows)}, failures {len(failed)}")
for r in failed[:10]:
    print(f"  failed: status {r[0]}, device {r[4]}")
print(f"wall time s: min {times[0]:.2f}  median {statistics.median(times):.2f}  "
      f"p95 {q(0.95):.2f}  max {times[-1]:.2f}")
if peaks:
    print(f"peak memory KiB: first {peaks[0]}  max {max(peaks)}  last {peaks[-1]}")
print(f"descriptors held: min {min(fds)}  max {max(fds)}")
sys.exit(1 if failed else 0)
PY
