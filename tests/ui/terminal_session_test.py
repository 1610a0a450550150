#!/usr/bin/env python3
"""The whole program on a pseudo-terminal that is its controlling terminal: keys are typed
on the master end and the screen is read back from it. The simulated device plays the
Tarnwick on pseudo-terminals of its own.

usage: terminal_session_test.py <orvaneflash> <orvaneflash-devsim> <case>
"""

import fcntl
import os
import pty
import re
import struct
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

PROGRAM, DEVSIM, CASE = sys.argv[1:4]
WAIT_S = 15  # the longest any expected screen may take to appear
RUN_EXIT_S = 10
ALLOK_TEXT = "Flash Update operation complete."
FRAME_START = "Tarnwick Flash Update Utility-"  # the first line of each redraw of the view
KEY_GUARD_S = 0.5  # longer than the moment after a box in which keys are dropped
DEVICE_ANSWER = r"V1.3.d\r\nOK\r\n> \r"  # "OK", then five bytes


def fail(message):
    raise AssertionError(message)


def plain(screen):
    """The screen's text without cursor movement and line clearing."""
    return re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", screen).replace("\r", "")


class Terminal:
    """The rows a person sees: the output played on a terminal of a fixed size that wraps at
    its right edge as xterm does, with the cursor movements and erasing the views use.

    A redraw climbs to the view's top and ends by clearing below; the pseudo-terminal may
    hand it over in pieces, and a person never sees the half-drawn frame, so while one is
    being drawn the rows shown are those from before it began."""

    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.cells = [[" "] * columns for _ in range(rows)]
        self.row = self.column = 0
        self.pending = b""
        self.before_frame = None  # the rows as they were when the redraw now going began

    def _scroll(self):
        if self.row == self.rows:
            self.cells = self.cells[1:] + [[" "] * self.columns]
            self.row -= 1

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        text = data.decode("utf-8", errors="replace")
        i = 0
        while i < len(text):
            c = text[i]
            if c == "\x1b":
                match = re.match(r"\x1b\[([0-9;?]*)([A-Za-z])", text[i:])
                if not match:
                    self.pending = text[i:].encode()
                    return
                number = int(match.group(1) or "1") if match.group(1).isdigit() else 1
                if match.group(2) in "AH" and self.before_frame is None:
                    self.before_frame = [row[:] for row in self.cells]
                if match.group(2) == "A":
                    self.row = max(0, self.row - number)
                elif match.group(2) == "H":
                    self.row = self.column = 0
                elif match.group(2) == "K":
                    self.cells[self.row] = [" "] * self.columns
                elif match.group(2) == "J":
                    first = 0 if number == 2 else self.row + 1
                    for row in range(first, self.rows):
                        self.cells[row] = [" "] * self.columns
                    if number != 2:
                        self.cells[self.row][self.column:] = [" "] * (self.columns - self.column)
                        self.before_frame = None
                i += len(match.group(0))
                continue
            if c == "\r":
                self.column = 0
            elif c == "\n":
                self.row += 1
                self._scroll()
            elif c >= " ":
                if self.column == self.columns:
                    self.column = 0
                    self.row += 1
                    self._scroll()
                self.cells[self.row][self.column] = c
                self.column += 1
            i += 1

    def display(self):
        cells = self.cells if self.before_frame is None else self.before_frame
        return ["".join(row).rstrip() for row in cells]


class Device:
    """orvaneflash-devsim on a pseudo-terminal of its own; Path is what the program opens."""

    def __init__(self, *options):
        self.proc = subprocess.Popen([DEVSIM, "--linger-ms", "2000", *options],
                                     stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("PORT "):
            fail("simulator gave no port: %r" % line)
        self.path = line.split(" ", 1)[1].strip()

    def report(self):
        try:
            out, _ = self.proc.communicate(timeout=RUN_EXIT_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, _ = self.proc.communicate()
        return out

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Session:
    """The program with a new pseudo-terminal as its controlling terminal."""

    def __init__(self, workdir, args, terminal=True, stderr_pipe=False, stdout_terminal=False,
                 columns=100, rows=24):
        self.screen = ""
        # What a person sees: the output played on an emulated terminal of the same size.
        self.shown = Terminal(columns, rows)
        self.box_closed = 0.0
        self.lock = threading.Lock()
        self.log_path = os.path.join(workdir, "log.txt")
        log = open(self.log_path, "w")
        env = dict(os.environ, TERM="xterm", LANG="C", ORVANE_UI="terminal")
        if terminal:
            self.master, slave = pty.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

            def take_terminal():
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)

            self.proc = subprocess.Popen([PROGRAM, *args], cwd=workdir, env=env, stdin=slave,
                                         stdout=slave if stdout_terminal else log,
                                         stderr=subprocess.PIPE if stderr_pipe else slave,
                                         start_new_session=True, preexec_fn=take_terminal)
            os.close(slave)
            self.reader = threading.Thread(target=self._read, daemon=True)
            self.reader.start()
        else:
            self.master = None
            self.proc = subprocess.Popen([PROGRAM, *args], cwd=workdir, env=env,
                                         stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=subprocess.PIPE, start_new_session=True)
        log.close()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.screen += chunk.decode("latin-1")
                self.shown.feed(chunk)

    def text(self):
        with self.lock:
            return plain(self.screen)

    def display(self):
        """The emulated terminal's rows as a person sees them now, without trailing blanks."""
        with self.lock:
            return self.shown.display()

    def wait_for_display(self, condition, what, wait_s=WAIT_S):
        """Waits until the emulated terminal's rows satisfy condition; returns them."""
        deadline = time.monotonic() + wait_s
        while time.monotonic() < deadline:
            rows = self.display()
            if condition("\n".join(rows)):
                return rows
            time.sleep(0.02)
        fail("the screen never showed %s:\n%s" % (what, "\n".join(self.display())))

    def raw(self):
        with self.lock:
            return self.screen

    def wait_for(self, text, after=0):
        """Waits until text shows on the screen after position after; returns its end."""
        deadline = time.monotonic() + WAIT_S
        while time.monotonic() < deadline:
            found = self.text().find(text, after)
            if found >= 0:
                return found + len(text)
            if self.proc.poll() is not None:
                time.sleep(0.2)
                found = self.text().find(text, after)
                if found >= 0:
                    return found + len(text)
                break
            time.sleep(0.02)
        fail("never saw %r; screen after %d:\n%s" % (text, after, self.text()[after:]))

    def wait_for_frame_without(self, text, after=0):
        """Waits until a whole redraw of the view after position after lacks text; returns
        where that redraw ends."""
        deadline = time.monotonic() + WAIT_S
        while time.monotonic() < deadline:
            screen = self.text()
            starts = [m.start() for m in re.finditer(re.escape(FRAME_START), screen[after:])]
            for begin, end in zip(starts, starts[1:]):
                if text not in screen[after + begin:after + end]:
                    return after + end
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        fail("every redraw still shows %r:\n%s" % (text, self.text()[after:]))

    def type(self, keys):
        """Types like a person, who reads the window before typing after a box has closed."""
        time.sleep(max(0.0, self.box_closed + KEY_GUARD_S - time.monotonic()))
        os.write(self.master, keys.encode("latin-1"))

    def close_box(self, keys="\r"):
        self.type(keys)
        self.box_closed = time.monotonic()

    def exit_status(self):
        try:
            return self.proc.wait(timeout=RUN_EXIT_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("the program did not end; screen:\n" + self.text())

    def log(self):
        with open(self.log_path) as log:
            return log.read()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.master is not None:
            os.close(self.master)


def write_files(workdir, settings, image_size=3000):
    with open(os.path.join(workdir, "orvaneflash.INI"), "w") as ini:
        ini.write("[orvaneflash]\n")
        for key, value in settings.items():
            ini.write("%s=%s\n" % (key, value))
    # The device's "ALGRM:" sets the suffix 509 on both default file names.
    with open(os.path.join(workdir, "flash509.bin"), "wb") as algorithm:
        algorithm.write(bytes(range(256)) * 2)
    with open(os.path.join(workdir, "source509.bin"), "wb") as image:
        image.write(bytes((i * 7) & 0xFF for i in range(image_size)))


def expect_status(session, expected):
    status = session.exit_status()
    if status != expected:
        fail("exit status %d, expected %d; screen:\n%s" % (status, expected, session.text()))


def choose_com3_and_confirm(workdir, devices):
    device = devices(Device())
    write_files(workdir, {"COM3": device.path})
    session = Session(workdir, [])
    at = session.wait_for("Identify PC to Tarnwick Serial Port")
    session.wait_for("> (*) COM1", at)
    session.wait_for("COM3    " + device.path + "  present", at)
    session.type("\x1b[B\x1b[B")  # down twice
    at = session.wait_for("> (*) COM3", at)
    session.type("\r")
    at = session.wait_for("Tarnwick Flash Update Utility-COM3", at)
    session.wait_for("1.1.0.3", at)
    at = session.wait_for(ALLOK_TEXT, at)
    session.close_box()
    at = session.wait_for("[ Reprogram ]", at)
    session.type("q")
    expect_status(session, 0)
    if "result=ok" not in device.report():
        fail("the device saw no complete run")
    return session


def cancel_selection(workdir, devices):
    write_files(workdir, {})
    session = Session(workdir, [])
    at = session.wait_for("Identify PC to Tarnwick Serial Port")
    session.type("3")
    session.wait_for("> (*) COM3", at)
    session.type("\x1b")
    expect_status(session, 0)
    if "Tarnwick Flash Update Utility" in session.text():
        fail("the main dialog was shown after a cancelled selection")
    if session.log():
        fail("log lines without a main dialog: %r" % session.log())
    return session


def start_stop_and_second_run(workdir, devices):
    device = devices(Device("--byte-rate", "3000"))
    write_files(workdir, {}, image_size=30000)
    session = Session(workdir, ["port=" + device.path])
    at = session.wait_for("Tarnwick Flash Update Utility-" + device.path)
    at = session.wait_for("Sending Image Block.", at)
    session.type(" ")  # Start/Stop while the image goes out
    at = session.wait_for("Stop the run? y/n", at)
    session.type("y")
    at = session.wait_for("Run stopped while sending block 1 of 1 (device tag BL000:)", at)
    session.wait_for("Stopped while sending block 1 of 1.", at)
    session.wait_for("Run stopped while sending block 1 of 1, code 1536: cancelled", at)
    at = session.wait_for("[ Reprogram ]", at)
    at = session.wait_for("Status:             Idle", at)
    session.type("\r")  # a second run from the same dialog, at once: nothing to stop
    at = session.wait_for("[ Stop ]", at)
    at = session.wait_for("Waiting for request.", at)
    session.type("s")
    at = session.wait_for("Stop the run? y/n", at)
    session.type("y")
    at = session.wait_for("[ Reprogram ]", at)
    session.wait_for("Status:             Idle", at)
    session.type("\x03")  # Ctrl-C cancels the idle dialog without asking
    expect_status(session, 6 * 16)
    return session


def stop_and_quit_ask_first(workdir, devices):
    device = devices(Device("--byte-rate", "3000"))
    write_files(workdir, {}, image_size=30000)
    session = Session(workdir, ["port=" + device.path])
    at = session.wait_for("Sending Image Block.")
    session.type(" ")
    session.wait_for("Stop the run? y/n", at)
    session.type("n")  # the run goes on, without the question
    at = session.wait_for_frame_without("Stop the run?", at)
    if "Run stopped" in session.text():
        fail("the run did not go on after 'n':\n" + session.text()[at:])
    session.type("q")
    at = session.wait_for("Stop the run and quit? y/n", at)
    session.type("y")
    expect_status(session, 6 * 16)
    session.wait_for("Run cancelled while sending block 1 of 1 (device tag BL000:)", at)
    return session


def key_guard_after_box(workdir, devices):
    device = devices(Device("--scenario", "messg"))
    write_files(workdir, {})
    session = Session(workdir, ["port=" + device.path])
    at = session.wait_for("- Information")
    at = session.wait_for("[ OK ]  Enter", at)
    session.close_box("\r\r")  # a double press: the second must not reach the window
    at = session.wait_for(ALLOK_TEXT, at)
    if "Stop the run?" in session.text():
        fail("a key right after the box was taken as Stop:\n" + session.text())
    session.wait_for("[ OK ]  Enter", at)
    session.close_box("\r\r")  # closes the last box; the second must not start a new run
    at = session.wait_for("[ Reprogram ]", at)
    # Keys are read in order: once the About box that 'a' opens is shown, the second Enter
    # has been read too.
    session.type("a")
    about = session.wait_for("Tarnwick Flash Utility Version", at)
    if "[ Stop ]" in session.text()[at:about]:
        fail("a key right after the box started a run:\n" + session.text()[at:])
    session.close_box()
    session.type("q")
    expect_status(session, 0)
    return session


def open_retried_after_port_appears(workdir, devices):
    write_files(workdir, {})
    port = os.path.join(workdir, "adapter")  # nothing there yet
    session = Session(workdir, ["port=" + port])
    at = session.wait_for("Error reported from serial port open")
    at = session.wait_for("[ OK ]  Enter", at)
    session.close_box()
    session.wait_for("[ Start ]", at)
    at = session.wait_for("Cannot open the port " + port + ": device missing.", at)
    devices(Device("--link", port))  # the adapter is plugged in
    session.type("\r")  # Start opens it now
    at = session.wait_for("Tarnwick Flash Update Utility-" + port, at)
    at = session.wait_for(ALLOK_TEXT, at)
    session.close_box()
    session.wait_for("[ Reprogram ]", at)
    session.type("q")
    expect_status(session, 17)  # the failed open stays recorded
    return session


def log_and_view_share_terminal(workdir, devices):
    device = devices(Device())
    write_files(workdir, {})
    session = Session(workdir, ["port=" + device.path, "noninteractive", "stdout"],
                      stdout_terminal=True)
    expect_status(session, 0)
    screen = session.raw()
    if "\x1b" in screen:
        fail("the view drew in place among the log lines: %r" % screen)
    for line in ["I am here.", "Status: Sending Image Block.", "Orvane Dev Exit Code 0"]:
        if line not in screen:
            fail("%r is missing: %r" % (line, screen))
    return session


def message_box_confirmed(workdir, devices):
    device = devices(Device("--scenario", "messg"))
    write_files(workdir, {})
    session = Session(workdir, ["port=" + device.path, "/noise"])
    at = session.wait_for("- Information")
    at = session.wait_for("[ OK ]  Enter", at)
    time.sleep(0.3)
    if ALLOK_TEXT in session.text()[at:]:
        fail("the run went on before the message box was confirmed")
    session.close_box()
    at = session.wait_for(ALLOK_TEXT, at)
    session.close_box()
    at = session.wait_for("[ Reprogram ]", at)
    session.type("a")
    at = session.wait_for("Tarnwick Flash Utility Version 1.3.d", at)
    session.close_box()
    session.type("q")
    expect_status(session, 0)
    return session


def search_finds_device_and_closes_after_run(workdir, devices):
    device = devices(Device("--version-answer", DEVICE_ANSWER))
    write_files(workdir, {"COM1": device.path, "COM2": os.path.join(workdir, "missing")})
    # S as the first plain parameter; the port given after it is discarded by the search.
    given = os.path.join(workdir, "given")
    session = Session(workdir, ["S", "port=" + given])
    session.wait_for("flag S in 'S' searches COM1 and COM2, so the port %s is not used; "
                     "to use it, leave out S" % given)
    at = session.wait_for("Searching for Tarnwick: Please Wait")
    at = session.wait_for("Tarnwick Flash Update Utility-COM1", at)
    session.wait_for(ALLOK_TEXT, at)
    session.close_box()
    expect_status(session, 0)  # closed by itself after the run
    return session


def search_without_answer_shows_selection(workdir, devices):
    device = devices(Device())  # answers no version query
    write_files(workdir, {"COM1": device.path, "COM2": os.path.join(workdir, "missing")})
    session = Session(workdir, ["S", "port=" + device.path])
    at = session.wait_for("Searching for Tarnwick: Please Wait")
    session.wait_for("Identify PC to Tarnwick Serial Port", at)
    session.type("q")
    expect_status(session, 0)
    return session


def signal_stops_unattended_run(workdir, devices):
    device = devices(Device("--byte-rate", "3000"))
    write_files(workdir, {}, image_size=30000)
    session = Session(workdir, ["port=" + device.path, "noninteractive"], stderr_pipe=True)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(session.proc.stderr), daemon=True)
    reader.start()
    deadline = time.monotonic() + WAIT_S
    while not any(b"Sending Image Block." in line for line in lines):
        if time.monotonic() > deadline:
            fail("the run never started: %r" % lines)
        time.sleep(0.02)
    session.proc.send_signal(signal.SIGTERM)
    expect_status(session, 6 * 16)
    reader.join(RUN_EXIT_S)
    text = b"".join(lines)
    if b"\r" in text or b"\x1b" in text:
        fail("terminal controls in plain output: %r" % text)
    for line in [b"Stopped while sending block 1 of 1.",
                 b"Run stopped while sending block 1 of 1, code 1536: cancelled"]:
        if text.count(line) != 1:
            fail("%r not said once: %r" % (line, text))
    if session.text():
        fail("a non-interactive run drew on the terminal: %r" % session.text())
    return session


def success_shows_overall_progress_and_summary(workdir, devices):
    device = devices(Device())
    write_files(workdir, {})
    session = Session(workdir, ["port=" + device.path])
    # 512 + 1604 + 3000 bytes: the algorithm, the parameter block and the image.
    at = session.wait_for("Overall: block 1 of 1, 5116 of 5116 bytes (100%)")
    at = session.wait_for(ALLOK_TEXT, at)
    session.close_box()
    # Wrapped within the width: read as words.
    session.wait_for_display(lambda t: "Flash complete: 5116 bytes (1 image block, the algorithm "
                             "file and the parameter block) sent in " in words(t), "the summary")
    session.type("q")
    expect_status(session, 0)
    return session


def missing_image_says_why(workdir, devices):
    device = devices(Device())
    write_files(workdir, {})
    image = os.path.join(workdir, "source509.bin")
    os.remove(image)
    session = Session(workdir, ["port=" + device.path])
    at = session.wait_for("Cannot open the image file %s: No such file or directory." % image)
    at = session.wait_for("Run failed, code 1038: an image or algorithm file could not be "
                          "opened; 512 bytes sent in ", at)
    session.wait_for("[ Reprogram ]", at)
    session.type("q")
    expect_status(session, 4 * 16 + 14)
    return session


def words(text):
    """Text with every run of blanks and line ends made one blank: a wrapped line reads as the
    line it was."""
    return " ".join(text.split())


def fits(rows, columns=80):
    """Fails when a row reached the last column: a view that fills it would be cut or wrap
    the terminal's own way."""
    for row in rows:
        if len(row) >= columns:
            fail("a row fills the %d columns:\n%s" % (columns, "\n".join(rows)))


def show(title, rows):
    print("--- %s ---" % title)
    print("\n".join(rows).rstrip())


def eighty_columns_success(workdir, devices):
    device = devices(Device("--byte-rate", "6000", "--block-size", "0x2000"))
    write_files(workdir, {"BlockSize": "0x2000"}, image_size=30000)
    session = Session(workdir, ["port=" + device.path], columns=80)
    rows = session.wait_for_display(lambda t: " s left" in t, "the time left")
    fits(rows)
    if not re.search(r"Overall: block \d of 4, \d+ of 32116 bytes \(\d+%\), [\d.]+ kB/s, "
                     r"\d+ s left", words("\n".join(rows))):
        fail("the overall line is not whole:\n" + "\n".join(rows))
    show("running", rows)
    # While the success box is open the view already shows the run as done.
    rows = session.wait_for_display(lambda t: ALLOK_TEXT in t, "the success box")
    fits(rows)
    show("success box", rows)
    text = "\n".join(rows)
    for shown in ["Flash complete", "[##############################] 100%", "(100%)"]:
        if shown not in text:
            fail("%r is not shown beside the success box:\n%s" % (shown, text))
    if "[ Stop ]" in text or "Enter/Space: Stop" in text:
        fail("the view offers Stop beside the success box:\n" + text)
    session.close_box()
    rows = session.wait_for_display(lambda t: "[ Reprogram ]" in t and "sent in" in t,
                                    "the run's end")
    fits(rows)
    show("ended", rows)
    text = words("\n".join(rows))
    for shown in ["Enter/Space: Reprogram", "Flash complete: 32116 bytes (4 image blocks, the "
                  "algorithm file and the parameter block) sent in "]:
        if shown not in text:
            fail("%r is not shown whole at the end:\n%s" % (shown, "\n".join(rows)))
    session.type("q")
    expect_status(session, 0)
    return session


def eighty_columns_failure(workdir, devices):
    device = devices(Device())
    write_files(workdir, {})
    image = os.path.join(workdir, "source509.bin")
    os.remove(image)
    session = Session(workdir, ["port=" + device.path], columns=80)
    rows = session.wait_for_display(lambda t: "[ Reprogram ]" in t and "sent in" in t,
                                    "the failed run's end")
    fits(rows)
    show("failed", rows)
    text = words("\n".join(rows))
    for shown in ["Cannot open the image file %s: No such file or directory." % image,
                  "Run failed, code 1038: an image or algorithm file could not be opened; 512 "
                  "bytes sent in "]:
        if words(shown) not in text:
            fail("%r is cut:\n%s" % (shown, "\n".join(rows)))
    session.type("q")
    expect_status(session, 4 * 16 + 14)
    return session


def eighty_columns_stop(workdir, devices):
    device = devices(Device("--byte-rate", "3000", "--block-size", "0x2000"))
    write_files(workdir, {"BlockSize": "0x2000"}, image_size=30000)
    session = Session(workdir, ["port=" + device.path], columns=80)
    at = session.wait_for("Sending Image Block.")
    session.type(" ")
    at = session.wait_for("Stop the run? y/n", at)
    session.type("y")
    rows = session.wait_for_display(lambda t: "[ Reprogram ]" in t and "sent in" in t,
                                    "the stopped run's end")
    fits(rows)
    show("stopped", rows)
    text = words("\n".join(rows))
    # Every stop line counts the blocks alike, from 1; the device's tag only in brackets.
    # (A loaded machine may take the answer between two blocks.)
    stopped = re.search(r"Run stopped (while sending block (\d) of 4|while waiting for the "
                        r"device's next request) \(device tag BL00(\d):\)", text)
    if not stopped or (stopped.group(2) and int(stopped.group(3)) != int(stopped.group(2)) - 1):
        fail("no stop line in the run's numbering:\n" + "\n".join(rows))
    where = stopped.group(1)
    for shown in ["Stopped %s." % where, "Run stopped %s, code 1536: cancelled" % where]:
        if shown not in text:
            fail("%r is missing:\n%s" % (shown, "\n".join(rows)))
    session.type("q")
    expect_status(session, 6 * 16)
    return session


def eighty_columns_silent_device(workdir, devices):
    device = devices(Device("--scenario", "silent", "--linger-ms", "60000"))
    write_files(workdir, {})
    session = Session(workdir, ["port=" + device.path], columns=80)
    # The hint comes after 20 s of silence.
    rows = session.wait_for_display(lambda t: "until Stop." in words(t), "the silent device's hint",
                                    wait_s=20 + WAIT_S)
    fits(rows)
    show("silent device", rows)
    text = words("\n".join(rows))
    hint = ("The device answered the wake-up but has sent nothing since, for 20 s (port "
            "%s, BaudRate 38400); check the port, the baud rate, that the device is powered "
            "and that it is in download mode. The run waits for it until Stop." % device.path)
    if hint not in text or "Status: Waiting for request." not in text:
        fail("the hint is not shown whole:\n" + "\n".join(rows))
    session.type(" ")
    session.wait_for("Stop the run? y/n")
    session.type("y")
    rows = session.wait_for_display(lambda t: "Status: Idle" in words(t), "the stopped run")
    if "until Stop." in words("\n".join(rows)):
        fail("the hint outlived its run:\n" + "\n".join(rows))
    session.type("q")
    expect_status(session, 6 * 16)
    return session


def no_terminal_for_selection(workdir, devices):
    write_files(workdir, {})
    session = Session(workdir, ["noninteractive"], terminal=False)
    _, errors = session.proc.communicate(timeout=RUN_EXIT_S)
    if session.proc.returncode != 160:
        fail("exit status %d, expected 160" % session.proc.returncode)
    if b"no terminal to choose one on" not in errors:
        fail("no reason given: %r" % errors)
    return session


CASES = {f.__name__: f for f in [
    choose_com3_and_confirm, cancel_selection, start_stop_and_second_run,
    stop_and_quit_ask_first, key_guard_after_box, open_retried_after_port_appears,
    log_and_view_share_terminal, message_box_confirmed, search_finds_device_and_closes_after_run,
    search_without_answer_shows_selection, signal_stops_unattended_run,
    success_shows_overall_progress_and_summary, missing_image_says_why,
    eighty_columns_success, eighty_columns_failure, eighty_columns_stop,
    eighty_columns_silent_device,
    no_terminal_for_selection]}


def main():
    started = []

    def devices(device):
        started.append(device)
        return device

    with tempfile.TemporaryDirectory(prefix="orvane-term-") as workdir:
        session = None
        try:
            session = CASES[CASE](workdir, devices)
        finally:
            if session is not None:
                session.close()
            for device in started:
                device.close()
    print("ok:", CASE)


if __name__ == "__main__":
    main()
