#!/usr/bin/env bash
# The Debian package of a build: made with CPack, unpacked into a scratch root; the program
# and the launcher run from there, their manual pages render without warnings, bash-completion
# finds their completions, and apt could install it on this system.
# usage: package_test.sh <build dir>     (exit 77: a tool it needs is missing)
set -euo pipefail
build=$1

for tool in cpack dpkg-deb dpkg-shlibdeps man; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" -G DEB >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "one package expected: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = orvaneflash ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libsqlite3-0 libnettle8 libpq5; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
version=$("$root/usr/bin/orvaneflash" --version)
[ "$version" = "orvaneflash 1.1.0.3" ] || fail "--version printed '$version'"
version=$("$root/usr/bin/orvaneflash-line" --version)
[ "$version" = "orvaneflash-line 1.1.0.3" ] || fail "the launcher's --version printed '$version'"
"$root/usr/bin/orvaneflash-devsim" --help >/dev/null || fail "the simulated device does not run"
[ -s "$root/usr/share/doc/orvaneflash/examples/orvaneflash.INI" ] || fail "no example settings"

for program in orvaneflash orvaneflash-line; do
    page=$root/usr/share/man/man1/$program.1.gz
    [ -f "$page" ] || fail "no manual page for $program"
    MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$work/man-warnings"
    [ ! -s "$work/man-warnings" ] || { cat "$work/man-warnings"; fail "manual page warnings"; }
    rendered=$(MANWIDTH=80 man -P cat -l "$page" 2>/dev/null)
    for section in SYNOPSIS OPTIONS "EXIT STATUS" FILES EXAMPLES; do
        [[ $rendered == *"$section"* ]] || fail "the manual page of $program lacks $section"
    done

    loader=/usr/share/bash-completion/bash_completion
    if [ -f "$loader" ]; then
        function=_${program//-/_}
        found=$(XDG_DATA_DIRS="$root/usr/share" bash -c \
            "source $loader; __load_completion $program; complete -p $program" 2>&1) || true
        [[ $found == *"$function $program"* ]] || fail "bash-completion did not load: $found"
    fi
done

page=$root/usr/share/man/man1/orvaneflash-devsim.1.gz
[ -f "$page" ] || fail "no manual page for orvaneflash-devsim"
MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$work/man-warnings"
[ ! -s "$work/man-warnings" ] || { cat "$work/man-warnings"; fail "orvaneflash-devsim.1 warnings"; }

# The manual pages' "without hardware" example, as written, in an empty folder (the
# installed paths under the scratch root).
try=$work/try
mkdir "$try"
example_of() {
    MANWIDTH=200 man -P cat -l "$root/usr/share/man/man1/$1.1.gz" 2>/dev/null |
        sed -n '/^ *cp .*examples\/sample/,/echo \$?/p' | sed 's/^ *//'
}
example=$(example_of orvaneflash)
[ "$(echo "$example" | wc -l)" = 4 ] || fail "the example is not the four lines expected: $example"
[ "$(example_of orvaneflash-devsim)" = "$example" ] || fail "the two manual pages' examples differ"
example=${example//\/usr\//$root\/usr\/}
out=$(cd "$try" && PATH="$root/usr/bin:$PATH" ORVANE_UI=none timeout 60 bash -c "$example" \
    2>"$work/example.err") || true
grep -qx 0 <<<"$out" || { cat "$work/example.err"; fail "the example did not print 0: $out"; }
grep -qx result=ok <<<"$out" || fail "the simulated device did not take the flash: $out"

if command -v apt-get >/dev/null; then
    apt-get --simulate install "$deb" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log"; fail "apt-get could not install the package"; }
fi
echo "ok: $(basename "$deb")"
