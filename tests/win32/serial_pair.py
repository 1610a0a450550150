#!/usr/bin/env python3
"""Runs a Windows test program under Wine with two joined serial ports: socat makes a pair
of pseudo-terminals, the Wine prefix's COM links point at them, and the program learns their
names from ORVANE_TEST_PORT_A and ORVANE_TEST_PORT_B.

Usage: serial_pair.py --prefix WINEPREFIX --ports COM20 COM21 -- program [arguments...]"""

import argparse
import os
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--ports", nargs=2, required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command

    scratch = tempfile.mkdtemp(prefix="orvane-pair-")
    ends = [os.path.join(scratch, name) for name in ("a", "b")]
    socat = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + ends[0],
                              "pty,raw,echo=0,link=" + ends[1]], stderr=subprocess.DEVNULL)
    links = []
    try:
        for _ in range(100):
            if all(os.path.exists(end) for end in ends):
                break
            time.sleep(0.05)
        for com, end in zip(args.ports, ends):
            link = os.path.join(args.prefix, "dosdevices", com.lower())
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(os.path.realpath(end), link)
            links.append(link)
        env = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all",
                   ORVANE_TEST_PORT_A=args.ports[0], ORVANE_TEST_PORT_B=args.ports[1])
        return subprocess.call(["wine", *command], env=env)
    finally:
        for link in links:
            os.unlink(link)
        socat.kill()
        socat.wait()
        for end in ends:
            if os.path.lexists(end):
                os.unlink(end)
        os.rmdir(scratch)


if __name__ == "__main__":
    sys.exit(main())
