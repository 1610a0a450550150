#!/usr/bin/env bash
# Installs what the build, the tests, the simulated device and the package need on Debian.
# The window front end: Qt 6 Widgets; its tests draw under a virtual X server (xvfb, xauth)
# with a real font; librsvg2-bin renders the program's icon and About picture from art/.
# The launcher orvaneflash-line: SQLite for its journal, nettle for SHA-256, nlohmann-json,
# libpq for the shared results database, and a PostgreSQL server that its tests start.
set -euo pipefail
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev lrzsz socat python3 time procps
          qt6-base-dev qt6-qpa-plugins xvfb xauth fonts-dejavu-core librsvg2-bin
          dpkg-dev file man-db bash-completion
          libsqlite3-dev nettle-dev nlohmann-json3-dev pkg-config libpq-dev postgresql)
"$(dirname "${BASH_SOURCE[0]}")/install-packages.sh" "${packages[@]}"
