#!/usr/bin/env python3
"""The Windows program as a whole, under Wine, against the Linux simulated device.

Usage: program_runs.py CASE --program orvaneflash.exe --parent flash_parent.exe
                            --devsim orvaneflash-devsim --samples DIR --prefix WINEPREFIX

A COM port of the Wine prefix is made a link to the simulator's pseudo-terminal; the
program runs under a small Windows parent that creates the named pipes of its log and
reports the program's whole 32-bit exit code."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import check_events  # noqa: E402  the Linux runs' judge of event streams

SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                      "events.schema.json")

SUCCESS_LOG = ["Parameter ::stdout::  Last One ? TRUE ", "", "I am here.", "COMM:{port}",
               "Console:1"]
EXIT_LOG = ["CWinApp Exit Code 0", "Orvane Dev Exit Code {code}"]
INSTANCE_TEXT = "Cannot create a file when that file already exists."


class Failure(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise Failure(what)


class Run:
    """One program run: its log lines, standard error lines and exit code."""

    def __init__(self, output):
        self.log = [line[4:] for line in output.splitlines() if line.startswith("LOG ")]
        self.errors = [line[4:] for line in output.splitlines() if line.startswith("ERR ")]
        codes = [line[5:] for line in output.splitlines() if line.startswith("EXIT ")]
        expect(len(codes) == 1, "the parent reported no exit code:\n" + output)
        self.code = int(codes[0])
        self.output = output


class Harness:
    def __init__(self, args):
        self.args = args
        self.env = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all")
        self.work = tempfile.mkdtemp(prefix="orvane-wine-")
        self.devices = []
        self.links = []

    def close(self):
        for device in self.devices:
            if device.poll() is None:
                device.kill()
            device.wait()
        for link in self.links:
            if os.path.islink(link):
                os.unlink(link)
        shutil.rmtree(self.work, ignore_errors=True)

    def workdir(self, with_image=True):
        """A copy of the samples: the settings file, the algorithm and (maybe) the image."""
        os.makedirs(self.work, exist_ok=True)
        for name in ("orvaneflash.INI", "flash509.bin", "source509.bin"):
            if name == "source509.bin" and not with_image:
                continue
            shutil.copy(os.path.join(self.args.samples, name), self.work)
        return self.work

    def device(self, *options):
        """Starts the simulator; returns (process, pty path)."""
        samples = self.args.samples
        process = subprocess.Popen(
            [self.args.devsim, "--expect-algorithm", os.path.join(samples, "flash509.bin"),
             "--expect-image", os.path.join(samples, "source509.bin"), *options],
            stdout=subprocess.PIPE, text=True)
        self.devices.append(process)
        first = process.stdout.readline().strip()
        expect(first.startswith("PORT "), "the simulator did not start: " + first)
        return process, first[5:]

    def map_port(self, com, target):
        """Makes COMn of the Wine prefix the given Linux device."""
        link = os.path.join(self.args.prefix, "dosdevices", com.lower())
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(target, link)
        self.links.append(link)

    def start(self, *arguments, cwd=None):
        return subprocess.Popen(
            ["wine", self.args.parent, self.args.program, *arguments], cwd=cwd or self.work,
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def run(self, *arguments, cwd=None, timeout=120):
        process = self.start(*arguments, cwd=cwd)
        output, _ = process.communicate(timeout=timeout)
        return Run(output)

    @staticmethod
    def summary(device):
        output, _ = device.communicate(timeout=30)
        return output


def check_log_frame(run, port, code):
    """Start-up lines first, exit lines last, as a "stdout" run writes them."""
    start = [line.format(port=port) for line in SUCCESS_LOG]
    end = [line.format(code=code) for line in EXIT_LOG]
    expect(run.log[:len(start)] == start, "start-up lines: %r" % run.log[:len(start)])
    expect(run.log[-len(end):] == end, "exit lines: %r" % run.log[-len(end):])


def case_flash_succeeds(h, com="COM5", port_option="port=COM5"):
    device, pty = h.device()
    h.map_port(com, pty)
    run = h.run(port_option, "noninteractive", "stdout", cwd=h.workdir())
    report = h.summary(device)
    expect(run.code == 0, "exit code %d\n%s" % (run.code, run.output))
    expect("result=ok" in report, "the device saw:\n" + report)
    check_log_frame(run, com, 0)
    expect(sum(line.startswith("Serial ") for line in run.log) == 2,
           "one Serial line per handshake text: %r" % run.log)


def case_flash_succeeds_on_com10(h):
    case_flash_succeeds(h, com="COM10", port_option="c=10")


def case_device_error(h):
    device, pty = h.device("--scenario", "error")
    h.map_port("COM6", pty)
    run = h.run("port=COM6", "noninteractive", "stdout", cwd=h.workdir())
    h.summary(device)
    expect(run.code == 2048, "exit code %d\n%s" % (run.code, run.output))
    check_log_frame(run, "COM6", 2048)


def case_silent_device(h):
    device, pty = h.device("--scenario", "silent")
    h.map_port("COM7", pty)
    run = h.run("port=COM7", "noninteractive", cwd=h.workdir(), timeout=180)
    expect(run.code == 771, "exit code %d\n%s" % (run.code, run.output))


def case_missing_image(h):
    device, pty = h.device()
    h.map_port("COM8", pty)
    run = h.run("port=COM8", "noninteractive", cwd=h.workdir(with_image=False))
    expect(run.code == 1038, "exit code %d\n%s" % (run.code, run.output))


def case_missing_port(h):
    run = h.run("port=COM9", "noninteractive", "stdout", cwd=h.workdir())
    expect(run.code == 257, "exit code %d\n%s" % (run.code, run.output))
    expect("Error reported from serial port during open." in run.log, "log: %r" % run.log)
    expect(any("COM9" in line and "device missing" in line for line in run.errors),
           "the reason on standard error: %r" % run.errors)


def case_second_instance(h):
    device, pty = h.device("--scenario", "silent")
    h.map_port("COM11", pty)
    first = h.start("port=COM11", "noninteractive", "stdout", cwd=h.workdir())
    try:
        # The handshake's first line shows the first instance is past its instance lock.
        for line in first.stdout:
            if line.startswith("LOG Serial "):
                break
        second = h.run("port=COM11", "noninteractive", "singleinstance")
        expect(second.code == 2304, "exit code %d\n%s" % (second.code, second.output))
        expect(second.log and second.log[0] == "Error Code: (183) - " + INSTANCE_TEXT,
               "log: %r" % second.log)
        allowed = h.run("port=COM12", "noninteractive", "stdout")
        expect(allowed.code == 257, "without singleinstance a second one runs: %d\n%s"
               % (allowed.code, allowed.output))
    finally:
        # Without its device the first run ends on its own: the port's reads fail.
        device.kill()
        first.communicate(timeout=60)


def case_close_request_stops_a_run(h):
    """A parent's close request (taskkill without /F) stops an unattended run as a stop
    signal does: the whole log, the cancelled code."""
    device, pty = h.device("--scenario", "silent")
    h.map_port("COM14", pty)
    process = h.start("port=COM14", "noninteractive", "stdout", cwd=h.workdir())
    pid = None
    output = []
    for line in process.stdout:
        output.append(line)
        if line.startswith("PID "):
            pid = line[4:].strip()
        if line.startswith("LOG Serial "):
            break
    expect(pid is not None, "the parent named no process id:\n" + "".join(output))
    subprocess.run(["wine", "taskkill", "/pid", pid], env=h.env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    rest, _ = process.communicate(timeout=60)
    run = Run("".join(output) + rest)
    expect(run.code == 1536, "exit code %d\n%s" % (run.code, run.output))
    check_log_frame(run, "COM14", 1536)
    device.kill()


def case_help_and_front_ends(h):
    """The help speaks of Windows; a front end this program does not have is refused."""
    process = subprocess.run(["wine", h.args.parent, "--pipes", "none", h.args.program, "--help"],
                             cwd=h.workdir(), env=h.env, capture_output=True, text=True,
                             timeout=120)
    usage = process.stdout
    for wanted in ("port=COMn", "%ERRORLEVEL%", "  2304  singleinstance", " -1001  port option",
                   "taskkill"):
        expect(wanted in usage, "the help lacks %r:\n%s" % (wanted, usage))
    for unwanted in ("/dev/", "echo $?", "man ", "  144  "):
        expect(unwanted not in usage, "the help has %r:\n%s" % (unwanted, usage))
    for asked in ("--ui=terminal", "--ui=none"):
        run = h.run(asked, "port=COM9", "noninteractive")
        expect(run.code == 2560, "%s: exit code %d\n%s" % (asked, run.code, run.output))
        expect(any(asked in line and "only its dialog" in line for line in run.errors),
               "%s: the reason on standard error: %r" % (asked, run.errors))
    run = h.run("--ui=window", "port=COM9", "noninteractive")
    expect(run.code == 257, "--ui=window: exit code %d\n%s" % (run.code, run.output))


def case_no_desktop(h):
    """Where no dialog can be created (no display for Wine), nothing runs, and the program
    says so instead of ending as a success."""
    env = {key: value for key, value in h.env.items() if key != "DISPLAY"}
    process = subprocess.run(["wine", h.args.parent, h.args.program, "port=COM9",
                              "noninteractive"], cwd=h.workdir(), env=env, capture_output=True,
                             text=True, timeout=120)
    run = Run(process.stdout)
    expect(run.code == 2560, "exit code %d\n%s" % (run.code, run.output))
    expect(any("the dialog could not be created: " in line for line in run.errors),
           "the reason on standard error: %r" % run.errors)


def case_short_port_options(h):
    for arguments, code in ((["c="], -1000), (["p=COM2"], -1001), (["stdout", "/C"], -1000)):
        run = h.run(*arguments, cwd=h.workdir())
        expect(run.code == code, "%r: exit code %d" % (arguments, run.code))
        expect(run.log == [], "%r: nothing is logged before the exit: %r" % (arguments, run.log))


def case_events_to_a_file(h):
    """The event stream in a file, judged as the Linux runs' streams are."""
    device, pty = h.device()
    h.map_port("COM18", pty)
    run = h.run("port=COM18", "noninteractive", "--events=run.jsonl", cwd=h.workdir())
    report = h.summary(device)
    expect(run.code == 0, "exit code %d\n%s" % (run.code, run.output))
    expect("result=ok" in report, "the device saw:\n" + report)
    problems = check_events.check(SCHEMA, os.path.join(h.work, "run.jsonl"), run.code)
    expect(not problems, "\n".join(problems))


def case_folder_names_outside_ascii(h):
    """A Latin and a CJK folder name: the settings file is read (its 115200 baud, not the
    built-in 38400), the algorithm and image are sent, the events file is written there;
    once started in the folder, once given it with --dir."""
    env = dict(h.env, LC_ALL="C.UTF-8")  # Wine takes names and arguments in this charset
    for name, by_dir in (("Prüfstand-ß", False), ("試験台", True)):
        folder = os.path.join(h.workdir(), name)
        os.makedirs(folder)
        for sample in ("orvaneflash.INI", "flash509.bin", "source509.bin"):
            shutil.move(os.path.join(h.work, sample), folder)
        device, pty = h.device()
        h.map_port("COM16", pty)
        where = ["--dir=Z:" + folder.replace("/", "\\")] if by_dir else []
        process = subprocess.run(
            ["wine", h.args.parent, h.args.program, *where, "port=COM16", "noninteractive",
             "--events=events.jsonl"], cwd=h.work if by_dir else folder, env=env,
            capture_output=True, text=True, timeout=120)
        run = Run(process.stdout)
        report = h.summary(device)
        expect(run.code == 0, "%s: exit code %d\n%s" % (name, run.code, run.output))
        expect("result=ok" in report, "%s: the device saw:\n%s" % (name, report))
        with open(os.path.join(folder, "events.jsonl"), encoding="utf-8") as events:
            start = json.loads(events.readline())
        expect(start["settings"]["baud_rate"] == 115200 and name in start["settings_file"],
               "%s: the program start: %r" % (name, start))


def case_events_shared_and_never_to_a_serial_port(h):
    """Two runs append to one event file; a COM port as the place is refused with status 3."""
    workdir = h.workdir()
    for _ in range(2):
        run = h.run("port=COM9", "noninteractive", "--events=shared.jsonl", cwd=workdir)
        expect(run.code == 257, "exit code %d\n%s" % (run.code, run.output))
    with open(os.path.join(workdir, "shared.jsonl"), encoding="utf-8") as stream:
        lines = stream.read().splitlines()
    starts = [line for line in lines if '"type":"program_start"' in line]
    expect(len(starts) == 2, "both runs' events are kept: %r" % lines)

    device, pty = h.device()
    h.map_port("COM15", pty)
    run = h.run("port=COM9", "noninteractive", "--events=COM15", cwd=workdir)
    expect(run.code == 3, "exit code %d\n%s" % (run.code, run.output))
    expect(any("serial port" in line for line in run.errors), "errors: %r" % run.errors)
    device.kill()


def case_only_cout_pipe(h):
    """Without "stdout", a parent that made only "cout" still gets the log there."""
    process = subprocess.Popen(
        ["wine", h.args.parent, "--pipes", "cout", h.args.program, "port=COM13", "noninteractive"],
        cwd=h.workdir(), env=h.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    output, _ = process.communicate(timeout=120)
    run = Run(output)
    expect(run.code == 257, "exit code %d\n%s" % (run.code, run.output))
    expect(run.log == ["Error reported from serial port during open."], "log: %r" % run.log)


CASES = {name[5:]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    for option in ("program", "parent", "devsim", "samples", "prefix"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    harness = Harness(args)
    try:
        CASES[args.case](harness)
    except Failure as failure:
        print("FAILED %s: %s" % (args.case, failure))
        return 1
    finally:
        harness.close()
    print("passed %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
