#!/usr/bin/env bash
# The naming check and the short list of fault checks: clang-tidy with the project's
# .clang-tidy over every source file of src/, using the compile commands of a configured build
# (default build-test). Fails on a finding.
# Usage: scripts/tidy.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-test}"
"$(dirname "${BASH_SOURCE[0]}")/install-packages.sh" clang-tidy
[ -f "$build/compile_commands.json" ] || { echo "tidy.sh: configure and build $build first" >&2; exit 2; }
# The Qt sources include headers that moc and uic generate during the build.
cmake --build "$build" -j2 >/dev/null
# The sources this build compiles (the Windows ones need the mingw build's commands).
compiled="$(grep -o '"file": "[^"]*"' "$build/compile_commands.json" | sed 's/^"file": "//; s/"$//')"
mapfile -t sources < <(git ls-files 'src/*.cpp' | while read -r file; do
    grep -qxF "$PWD/$file" <<<"$compiled" && echo "$file"
done)
printf '%s\n' "${sources[@]}" |
    xargs -P 2 -n 8 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null
echo "tidy.sh: ${#sources[@]} files, as .clang-tidy asks"
