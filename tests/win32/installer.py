#!/usr/bin/env python3
"""The Windows installer under Wine: cpack builds the MSI of the build, once signed with a
throwaway self-signed certificate made here (its digest verified), and once as a newer
version; msiexec installs the older one quietly, the installed program flashes the simulated
device, the newer one replaces it, and its removal leaves nothing of the product.

Usage: installer.py --build BUILD --parent flash_parent.exe --devsim orvaneflash-devsim
                    --prefix WINEPREFIX"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

PRODUCT = "OrvaneFlash"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
OWN_KEY = r"HKLM\Software\Orvane\OrvaneFlash"
NEWER = "9.9.9"


class Failure(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise Failure(what)


class Installer:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="orvane-msi-")
        # No menu files for the Linux desktop: the test writes only in its own folders.
        self.env = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=")
        self.drive = os.path.join(args.prefix, "drive_c")
        self.device = None

    def close(self):
        if self.device is not None and self.device.poll() is None:
            self.device.kill()
            self.device.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def run(self, command, **options):
        return subprocess.run(command, env=self.env, capture_output=True, text=True,
                              timeout=300, **options)

    def wine(self, *command):
        return self.run(["wine", *command])

    def package(self, name, *defines):
        """cpack's MSI of the build, into a folder of its own; returns its path."""
        folder = os.path.join(self.work, name)
        done = self.run(["cpack", "-B", folder, *defines], cwd=self.args.build)
        expect(done.returncode == 0, "cpack failed:\n" + done.stdout + done.stderr)
        found = glob.glob(os.path.join(folder, "*.msi"))
        expect(len(found) == 1, "cpack made %r" % found)
        return found[0]

    def msiexec(self, action, msi):
        done = self.wine("msiexec", action, "Z:" + msi.replace("/", "\\"), "/qn")
        expect(done.returncode == 0, "msiexec %s %s: %d\n%s" % (action, msi, done.returncode,
                                                                 done.stderr[-2000:]))
        print("msiexec %s %s: done" % (action, os.path.basename(msi)))

    def products(self):
        """The uninstall entries of this product: {key: DisplayVersion}."""
        listing = self.wine("reg", "query", UNINSTALL_KEY, "/s").stdout
        entries, key = {}, None
        for line in listing.splitlines():
            if line.startswith("HKEY_"):
                key = line.strip()
            elif key and "DisplayName" in line and PRODUCT in line:
                entries[key] = None
        for key in entries:
            for line in self.wine("reg", "query", key, "/v", "DisplayVersion").stdout.splitlines():
                if "DisplayVersion" in line:
                    entries[key] = line.split()[-1]
        return entries

    def product_files(self):
        places = glob.glob(os.path.join(self.drive, "Program Files*", PRODUCT))
        places += glob.glob(os.path.join(self.drive, "**", "Start Menu", "Programs", PRODUCT),
                            recursive=True)
        return places

    def shortcut(self):
        found = glob.glob(os.path.join(self.drive, "**", "Start Menu", "Programs", PRODUCT,
                                       PRODUCT + ".lnk"), recursive=True)
        return found[0] if found else None

    def flash_with_installed_program(self):
        samples = os.path.join(self.drive, "Program Files", PRODUCT, "examples", "sample")
        folder = os.path.join(self.work, "run")
        shutil.copytree(samples, folder)
        self.device = subprocess.Popen(
            [self.args.devsim, "--expect-algorithm", os.path.join(samples, "flash509.bin"),
             "--expect-image", os.path.join(samples, "source509.bin")],
            stdout=subprocess.PIPE, text=True)
        first = self.device.stdout.readline().strip()
        expect(first.startswith("PORT "), "the simulated device did not start: " + first)
        link = os.path.join(self.args.prefix, "dosdevices", "com17")
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(first[5:], link)
        try:
            program = r"C:\Program Files\%s\orvaneflash.exe" % PRODUCT
            done = self.run(["wine", self.args.parent, program, "port=COM17", "noninteractive"],
                            cwd=folder)
            report, _ = self.device.communicate(timeout=60)
        finally:
            os.unlink(link)
        codes = [line for line in done.stdout.splitlines() if line.startswith("EXIT ")]
        expect(codes == ["EXIT 0"], "the installed program: %r\n%s%s" % (codes, done.stdout, done.stderr[-3000:]))
        expect("result=ok" in report, "the device saw:\n" + report)
        print("the installed program flashed the simulated device: exit code 0, " +
              [line for line in report.splitlines() if "result=" in line][0].strip())


def sign_and_verify(installer):
    """A throwaway certificate, made now and removed with the test's folder."""
    keys = os.path.join(installer.work, "keys")
    os.makedirs(keys)
    cert, key = os.path.join(keys, "cert.pem"), os.path.join(keys, "key.pem")
    made = installer.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                          "-subj", "/CN=OrvaneFlash test signing", "-keyout", key, "-out", cert])
    expect(made.returncode == 0, "openssl: " + made.stderr)
    signed = installer.package("signed", "-D", "ORVANE_SIGN_CERT=" + cert,
                               "-D", "ORVANE_SIGN_KEY=" + key)
    verified = installer.run(["osslsigncode", "verify", "-CAfile", cert, "-in", signed])
    lines = verified.stdout.splitlines()
    current = [line.split(":")[1].strip() for line in lines if "Current DigitalSignature" in line]
    calculated = [line.split(":")[1].strip() for line in lines
                  if "Calculated DigitalSignature" in line]
    expect(verified.returncode == 0 and current and current == calculated,
           "the signed MSI does not verify:\n" + verified.stdout + verified.stderr)
    print("signed %s: digest %s verifies" % (os.path.basename(signed), current[0][:16] + "..."))
    return signed


def main():
    parser = argparse.ArgumentParser()
    for option in ("build", "parent", "devsim", "prefix"):
        parser.add_argument("--" + option, required=True)
    installer = Installer(parser.parse_args())
    try:
        older = sign_and_verify(installer)
        newer = installer.package("newer", "-D", "CPACK_PACKAGE_VERSION=" + NEWER)
        expect(not installer.products(), "the product is installed before the test")

        installer.msiexec("/i", older)
        expect(os.path.isfile(os.path.join(installer.drive, "Program Files", PRODUCT,
                                           "orvaneflash.exe")), "no program in Program Files")
        for name in ("README.md", "docs/program.md", "examples/flash_parent.cpp",
                     "examples/sample/orvaneflash.INI"):
            expect(os.path.isfile(os.path.join(installer.drive, "Program Files", PRODUCT, name)),
                   "not installed: " + name)
        link = installer.shortcut()
        expect(link is not None, "no Start menu entry")
        print("Start menu entry: " + os.path.relpath(link, installer.drive))
        products = installer.products()
        expect(len(products) == 1, "uninstall entries: %r" % products)
        print("uninstall entry: %s, version %s" % next(iter(products.items())))
        installer.flash_with_installed_program()

        installer.msiexec("/i", newer)
        products = installer.products()
        expect(list(products.values()) == [NEWER], "after the newer one: %r" % products)
        print("the newer MSI replaced the older: one uninstall entry, version " + NEWER)

        installer.msiexec("/x", newer)
        left = installer.product_files()
        expect(not left, "left after the removal: %r" % left)
        expect(not installer.products(), "an uninstall entry is left")
        expect(installer.wine("reg", "query", OWN_KEY).returncode != 0, "its registry key is left")
        print("msiexec /x left nothing: no files, no Start menu entry, no uninstall entry")
    except Failure as failure:
        print("FAILED installer: %s" % failure)
        return 1
    finally:
        installer.close()
    print("passed installer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
