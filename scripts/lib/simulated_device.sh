# Sourced by the demo scripts. start_simulated_device OUT [options] starts
# orvaneflash-devsim in the background with its standard output in OUT, waits for the port it
# made, and leaves its process id in device_pid and its port in device_port.
start_simulated_device() {
    local out=$1
    shift
    build/tools/devsim/orvaneflash-devsim "$@" > "$out" &
    device_pid=$!
    for _ in $(seq 100); do
        [ -s "$out" ] && break
        sleep 0.1
    done
    device_port=$(sed -n '1s/^PORT //p' "$out")
    [ -n "$device_port" ] || { echo "the simulated device $out did not start" >&2; exit 1; }
}
