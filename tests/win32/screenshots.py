#!/usr/bin/env python3
"""Screenshots of the Windows program's native dialogs under Wine, on the current X display:
the port selection, the searching notice, the checks before a run in a folder without the
image, the main dialog with that run's reason, the main dialog in the middle of a run
against the simulated device, its About box and the question before quitting that run.
Each shot is taken once the window it shows is found by its title. Each program runs in a Wine virtual desktop, which
draws the window frames itself (the display has no window manager).

Usage: screenshots.py --build build-win --devsim orvaneflash-devsim --samples samples --out DIR"""

import argparse
import os
import shutil
import subprocess
import tempfile
import threading
import time

DESKTOP_NAME = "OrvaneFlash"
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
        self.poke_program = os.path.join(build, "tests", "win32", "window_poke.exe")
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
            ["wine", "explorer", "/desktop=%s,%s" % (DESKTOP_NAME, DESKTOP), program, *arguments],
            cwd=self.work, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def poke(self, action, caption):
        """Acts on the window of that title (waiting for it); False when there is none."""
        # On the programs' virtual desktop, whose windows it sees.
        return subprocess.run(["wine", self.poke_program, "--desktop", DESKTOP_NAME, action,
                               caption], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=120).returncode == 0

    def shoot_window(self, name, caption):
        """A shot of the desktop while the window of that title shows, before and after."""
        for _ in range(3):
            if not self.poke("find", caption):
                raise RuntimeError("no window %r to take %s" % (caption, name))
            self.shoot(name)
            if self.poke("find", caption):
                return
        raise RuntimeError("window %r went before %s was taken" % (caption, name))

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
    main_caption = "Tarnwick Flash Update Utility-COM5"
    try:
        # No port on the command line: the selection asks for one.
        program = session.start(session.program)
        session.shoot_window("port-select", "Identify PC to Tarnwick Serial Port")
        session.end(program)

        # Flag S: the search of COM1 and COM2 shows its notice while it lasts.
        session.map_port("COM1", session.chatty_line())
        program = session.start(session.program, "S")
        session.shoot_window("searching", "Searching for Tarnwick")
        session.end(program)

        # Without the image: the checks in one box, then the run's reason on the dialog.
        os.rename(os.path.join(session.work, "source509.bin"),
                  os.path.join(session.work, "source509.bin.away"))
        session.map_port("COM5", session.device())
        program = session.start(session.program, "port=COM5")
        session.shoot_window("checks", "Tarnwick Flash Update Utility")
        session.poke("ok", "Tarnwick Flash Update Utility")
        if not session.poke("ended", main_caption):
            raise RuntimeError("the run without its image did not end with a reason")
        session.shoot_window("main-failed", main_caption)
        session.end(program)
        os.rename(os.path.join(session.work, "source509.bin.away"),
                  os.path.join(session.work, "source509.bin"))

        # A run on a slow line: the main dialog mid-transfer, its About box, then the question
        # that Escape asks before it quits the run.
        session.map_port("COM5", session.device("--byte-rate", "3000"))
        program = session.start(session.program, "port=COM5")
        session.poke("find", main_caption)
        time.sleep(8)  # into the image's first block
        session.shoot_window("main-running", main_caption)
        session.poke("about", main_caption)
        session.shoot_window("about", "About OrvaneFlash")
        session.poke("ok", "About OrvaneFlash")
        session.poke("cancel", main_caption)
        time.sleep(1)  # the question opens over the dialog, under the same title
        session.shoot_window("close-question", main_caption)
        session.end(program)
    finally:
        session.close()


if __name__ == "__main__":
    main()
