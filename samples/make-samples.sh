#!/usr/bin/env bash
# Writes the sample algorithm and image next to this script: small, deterministic files.
# After the device's "ALGRM:" request the program reads flash.bin as flash509.bin and
# source.bin as source509.bin (orvaneflash.INI names them).
set -euo pipefail
cd "$(dirname "$0")"
make_file() {  # name size seed: bytes from a fixed linear congruential sequence
    perl -e 'my ($n, $s) = @ARGV; binmode STDOUT;
             for (1 .. $n) { $s = ($s * 1103515245 + 12345) % 2147483648; print chr($s >> 23 & 255) }' \
        "$2" "$3" > "$1.tmp"
    mv "$1.tmp" "$1"
}
[ -f flash509.bin ] || make_file flash509.bin 3000 1
[ -f source509.bin ] || make_file source509.bin 70000 2  # three blocks of 32768 bytes
