#!/usr/bin/env bash
# The formatting check: every tracked C++ source as .clang-format lays it out. Fails naming the
# files that differ; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh clang-format
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
printf '%s\n' "${sources[@]}" | xargs clang-format --dry-run -Werror
echo "format-check.sh: ${#sources[@]} files as .clang-format lays them out"
