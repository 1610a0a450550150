#!/usr/bin/env bash
# The Wine prefix of one test run: "create DIR" makes a fresh 64-bit prefix and keeps its
# wineserver running for the tests; "stop DIR" ends that wineserver.
set -euo pipefail
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEARCH=win64
# No browser or .NET runtime is needed; without them wineboot would offer to install them. No
# menu builder either: it copies the prefix's Start menu into the Linux desktop's menus in
# $HOME, and the tests write only in their own folders.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
case $action in
    create)
        wineserver -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        # Persistent, so that each program starts without waiting for a new server; its output
        # must not hold the caller's pipes open.
        wineserver -p </dev/null >/dev/null 2>&1
        wineboot -i </dev/null >/dev/null 2>&1
        # For every later program of the prefix too (an installer starts the menu builder).
        wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d "" /f \
            </dev/null >/dev/null 2>&1
        # Debian's Wine does not find the fonts it ships (fonts-wine) for a new prefix, so
        # the templates' "MS Sans Serif" fell back to DejaVu Sans, a quarter wider, and the
        # labels wrapped inside their template widths. In the prefix's font folder they are
        # found, as on Windows.
        cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
        ;;
    stop)
        wineserver -k 2>/dev/null || true
        ;;
    *)
        echo "usage: $0 create|stop PREFIX" >&2
        exit 2
        ;;
esac
