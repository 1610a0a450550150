#!/usr/bin/env bash
# Set-up, an optimised build, and the Debian package built from it with CPack:
# build-package/orvaneflash_<version>_<architecture>.deb. Install it with
#   sudo apt install ./build-package/orvaneflash_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF
cmake --build build-package -j2
(cd build-package && cpack -G DEB)
ls build-package/*.deb
