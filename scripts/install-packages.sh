#!/usr/bin/env bash
# Installs the Debian packages named that are not installed yet, as root or through sudo.
# Arguments starting with '-' go to apt-get install: install-packages.sh [--option] package...
set -euo pipefail
options=()
missing=()
for p in "$@"; do
    if [[ $p == -* ]]; then
        options+=("$p")
    elif ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
((${#missing[@]})) || exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${options[@]}" "${missing[@]}"
