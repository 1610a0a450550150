#!/usr/bin/env python3
"""Draws the program's own icon (a white lightning bolt on a blue chip with pins) and the
About picture, and writes them as orvaneflash.ico (16, 32 and 48 pixels, 32-bit with
alpha) and about.bmp (144 x 55, 24-bit). Run it again after changing a shape."""

import os
import struct

BOLT = [(0.58, 0.10), (0.30, 0.55), (0.48, 0.55), (0.40, 0.90), (0.72, 0.42), (0.53, 0.42),
        (0.64, 0.10)]
CHIP = (0.16, 0.16, 0.84, 0.84)  # left, top, right, bottom
BLUE = (0x1F, 0x5F, 0xB4)
DARK = (0x12, 0x36, 0x6B)
PIN = (0xA8, 0xB4, 0xC4)
WHITE = (0xFF, 0xFF, 0xFF)
SAMPLES = 4  # per axis, for smooth edges


def inside_polygon(x, y, points):
    result = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def inside_rect(x, y, rect):
    return rect[0] <= x <= rect[2] and rect[1] <= y <= rect[3]


def on_pin(x, y):
    # Three pins on each side of the chip.
    for centre in (0.32, 0.5, 0.68):
        if abs(y - centre) < 0.04 and (0.04 <= x < CHIP[0] or CHIP[2] < x <= 0.96):
            return True
        if abs(x - centre) < 0.04 and (0.04 <= y < CHIP[1] or CHIP[3] < y <= 0.96):
            return True
    return False


def icon_colour(x, y):
    """Colour and opacity of one point of the unit square."""
    if inside_polygon(x, y, BOLT):
        return WHITE, 1.0
    if inside_rect(x, y, CHIP):
        edge = min(x - CHIP[0], CHIP[2] - x, y - CHIP[1], CHIP[3] - y)
        return (DARK if edge < 0.05 else BLUE), 1.0
    if on_pin(x, y):
        return PIN, 1.0
    return (0, 0, 0), 0.0


def render(width, height, colour_at):
    """Rows top to bottom of (r, g, b, a) with supersampling."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    (cr, cg, cb), ca = colour_at((px + (sx + 0.5) / SAMPLES) / width,
                                                 (py + (sy + 0.5) / SAMPLES) / height)
                    r, g, b, a = r + cr * ca, g + cg * ca, b + cb * ca, a + ca
            n = SAMPLES * SAMPLES
            if a > 0:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_image(size):
    rows = render(size, size, icon_colour)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides; the AND mask stays clear
    return header + pixels + mask


def write_icon(path, sizes):
    images = [icon_image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


def about_colour(x, y):
    """The icon on the left of a blue-to-white band."""
    aspect = 144 / 55
    ix = x * aspect  # the icon fills the picture's height
    if ix <= 1.0:
        colour, alpha = icon_colour(ix, y)
        if alpha > 0:
            return colour, 1.0
    t = min(1.0, max(0.0, (x - 0.3) / 0.7))
    band = tuple(round(c + (255 - c) * t) for c in BLUE)
    if abs(y - 0.5) < 0.06 and x > 0.42:
        return WHITE, 1.0
    return (band if 0.3 < y < 0.7 else WHITE), 1.0


def write_bitmap(path, width, height):
    rows = render(width, height, about_colour)
    stride = (width * 3 + 3) & ~3
    data = b''
    for row in reversed(rows):
        line = b''.join(bytes((b, g, r)) for (r, g, b, _) in row)
        data += line + bytes(stride - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    file_header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 14 + 40)
    with open(path, 'wb') as f:
        f.write(file_header + header + data)


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    write_icon(os.path.join(here, 'orvaneflash.ico'), [16, 32, 48])
    write_bitmap(os.path.join(here, 'about.bmp'), 144, 55)
