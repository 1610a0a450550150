#!/usr/bin/env bash
# Renders the program's pictures from their SVG sources, for every front end: the PNG icons
# and About picture of the window and the desktop entry, and the Windows resources' icon and
# About bitmap. The results are kept in the tree so that a build needs no renderer. Needs
# rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" orvaneflash.svg -o "icons/orvaneflash-$size.png"
done
# Twice the About picture control's size at the classic dialog font, drawn smaller on screen.
rsvg-convert -w 288 -h 102 about.svg -o about.png

windows=../src/ui/win32/res
convert icons/orvaneflash-16.png icons/orvaneflash-32.png icons/orvaneflash-48.png \
    "$windows/orvaneflash.ico"
# The About control of the Windows template is 144 x 55 pixels at "MS Sans Serif" 8 pt; a
# bitmap control shows its picture unscaled, in 24 bits.
rsvg-convert -w 144 -h 55 about.svg | convert - -background white -alpha remove -alpha off \
    -type TrueColor "BMP3:$windows/about.bmp"
