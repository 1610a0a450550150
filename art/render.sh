#!/usr/bin/env bash
# Renders the program's pictures from their SVG sources; the PNGs are kept in the tree so
# that a build needs no renderer. Needs rsvg-convert (librsvg2-bin, see scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" orvaneflash.svg -o "icons/orvaneflash-$size.png"
done
# Twice the About picture control's size at the classic dialog font, drawn smaller on screen.
rsvg-convert -w 288 -h 102 about.svg -o about.png
