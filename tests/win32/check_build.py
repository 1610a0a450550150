#!/usr/bin/env python3
"""A Windows executable is built for the processor it says: its PE header's machine and the
processor its manifest names agree with the one asked for.

Usage: check_build.py PROGRAM.exe x86|amd64"""

import struct
import sys

MACHINES = {"x86": 0x14C, "amd64": 0x8664}


def main():
    program, wanted = sys.argv[1], sys.argv[2]
    with open(program, "rb") as file:
        image = file.read()
    header = struct.unpack_from("<I", image, 0x3C)[0]
    if image[header:header + 4] != b"PE\0\0":
        print("%s is no PE executable" % program)
        return 1
    machine = struct.unpack_from("<H", image, header + 4)[0]
    if machine != MACHINES[wanted]:
        print("%s is built for machine 0x%x, not %s" % (program, machine, wanted))
        return 1
    named = [arch for arch in MACHINES
             if b'name="Orvane.OrvaneFlash" version' in image and
             ('processorArchitecture="%s"' % arch).encode() in image]
    if named != [wanted]:
        print("%s: its manifest names %r, not %s" % (program, named, wanted))
        return 1
    print("%s: %s, and its manifest says so" % (program, wanted))
    return 0


if __name__ == "__main__":
    sys.exit(main())
