#!/usr/bin/env python3
"""Screenshots of the Windows program's native dialogs under Wine, on the current X display:
the port selection, the searching notice, the main dialog in the middle of a run against
the simulated device, and the About box. Each program runs in a Wine virtual desktop, which
draws the window frames itself (the display has no window manager).

Usage: screenshots.py --build build-win --devsim orvaneflash-devsim --samples samples --out DIR"""

import argparse
import os
import shutil
import subprocess
import tempfile
import threading
import time

DESKTOP = "640x400"
# A drawn window shows text, frames and shading.
MINIMUM_COLOURS = 8


class Session:
    def __init__(self, args):
        self.args = args
        here = os.path.dirname(os.path.abspath(__file__))
        self.prefix_tool = os.path.join(here, "wine_prefix.sh")
        self.prefix = os.path.join(os.path.abspath(args.build), "wineprefix-screenshots")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all")
        build = os.path.abspath(args.build)
        self.program = os.path.join(build, "src", "orvaneflash.exe")
        self.poke = os.path.join(build, "tests", "win32", "window_poke.exe")
        self.work = tempfile.mkdtemp(prefix="orvane-shots-")
        for name in ("orvaneflash.INI", "flash509.bin", "source509.bin"):
            shutil.copy(os.path.join(args.samples, name), self.work)
        self.devices = []
        self.stoppers = []
        subprocess.run([self.prefix_tool, "create", self.prefix], check=True)

    def close(self):
        subprocess.run([self.prefix_tool, "stop", self.prefix], check=False)
        for device in self.devices:
            device.kill()
            device.wait()
        for stop in self.stoppers:
            stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def device(self, *options):
        process = subprocess.Popen([os.path.abspath(self.args.devsim), *options], stdout=subprocess.PIPE,
                                   text=True)
        self.devices.append(process)
        first = process.stdout.readline().strip()
        if not first.startswith("PORT "):
            raise RuntimeError("the simulated device did not start")
        return first[5:]

    def chatty_line(self):
        """A line that sends a byte every 50 ms: the port search goes on while bytes come."""
        controller, line = os.openpty()
        stop = threading.Event()

        def chatter():
            while not stop.wait(0.05):
                os.write(controller, b"x")

        threading.Thread(target=chatter, daemon=True).start()
        self.stoppers.append(lambda: (stop.set(), os.close(controller), os.close(line)))
        return os.ttyname(line)

    def map_port(self, com, target):
        link = os.path.join(self.prefix, "dosdevices", com.lower())
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(target, link)

    def start(self, program, *arguments):
        """Starts a Windows program inside the virtual desktop (the same one each time)."""
        return subprocess.Popen(
            ["wine", "explorer", "/desktop=OrvaneFlash," + DESKTOP, program, *arguments],
            cwd=self.work, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def shoot(self, name):
        width, height = DESKTOP.split("x")
        path = os.path.join(self.args.out, "win32-%s.png" % name)
        # The desktop's part of the screen, trimmed to the windows on it.
        subprocess.run(["import", "-window", "root", "-crop", "%sx%s+0+0" % (width, height),
                        "+repage", path], check=True)
        subprocess.run(["convert", path, "-fuzz", "1%", "-trim", "+repage", path], check=True)
        colours = int(subprocess.run(["identify", "-format", "%k", path], check=True,
                                     capture_output=True, text=True).stdout)
        if colours < MINIMUM_COLOURS:
            raise RuntimeError("%s is blank (%d colours)" % (path, colours))
        print("wrote", path)

    def end(self, program):
        """Ends the program and its desktop (the whole prefix's processes)."""
        subprocess.run(["wineserver", "-k"], env=self.env, check=False)
        program.wait()
        subprocess.run(["wineserver", "-p"], env=self.env, check=False,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    for option in ("build", "devsim", "samples", "out"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    session = Session(args)
    try:
        # No port on the command line: the selection asks for one.
        program = session.start(session.program)
        time.sleep(6)
        session.shoot("port-select")
        session.end(program)

        # Flag S: COM1 keeps sending, so the search and its notice last up to 20 s.
        session.map_port("COM1", session.chatty_line())
        program = session.start(session.program, "S")
        time.sleep(5)
        session.shoot("searching")
        session.end(program)

        # A run on a slow line: the main dialog mid-transfer, then its About box.
        session.map_port("COM5", session.device("--byte-rate", "3000"))
        program = session.start(session.program, "port=COM5")
        time.sleep(12)
        session.shoot("main-running")
        poke = session.start(session.poke, "Tarnwick Flash Update Utility-COM5")
        poke.wait(timeout=60)
        time.sleep(3)
        session.shoot("about")
        session.end(program)
    finally:
        session.close()


if __name__ == "__main__":
    main()
