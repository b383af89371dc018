#!/usr/bin/env bash
# Builds the Debian package from a build tree (default build/) and checks it
# as Debian's own tools and the hosts that read it do: lintian (any error
# fails), desktop-file-validate on the screen-saver entry, xmllint on the
# settings description, mandoc on the man pages; then its dependencies and
# file list in a throw-away root, that the installed programs answer, and
# last the package under the real hosts (scripts/test-hosts.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
cd "$build"
rm -f lumivane_*.deb
cpack -G DEB >/dev/null
deb=$(ls lumivane_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "$deb: $*" >&2; exit 1; }

# lintian refuses nothing as root but says so on every run.
report=$(lintian --pedantic -I --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -n "$report" ] && printf '%s\n' "$report"
if grep -q '^E: ' <<<"$report"; then fail "lintian reports errors"; fi

recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q 'fonts-ipafont-gothic' <<<"$recommends" || fail "no font in Recommends: $recommends"

dpkg -x "$deb" "$root"
expected=(
  usr/bin/lumivane
  usr/bin/lumivane-render
  usr/libexec/xscreensaver/lumivane-hack
  usr/share/man/man1/lumivane.1.gz
  usr/share/man/man1/lumivane-render.1.gz
  usr/share/man/man6/lumivane-hack.6.gz
  usr/share/xscreensaver/config/lumivane-hack.xml
  usr/share/applications/screensavers/lumivane.desktop
  usr/share/doc/lumivane/copyright
  usr/share/doc/lumivane/changelog.gz
)
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "$path missing"
done
extra=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | sort |
  comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || fail "unexpected files: $extra"

entry=$root/usr/share/applications/screensavers/lumivane.desktop
desktop-file-validate "$entry" | grep -v ': hint: ' && fail "desktop-file-validate finds fault with the entry"
grep -q '^OnlyShowIn=MATE;$' "$entry" || fail "the entry would show as an application everywhere"
grep -q '^Exec=/usr/libexec/xscreensaver/lumivane-hack -root$' "$entry" || fail "the entry runs the wrong program"

xml=$root/usr/share/xscreensaver/config/lumivane-hack.xml
xmllint --noout "$xml"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = lumivane-hack ] ||
  fail "the settings description does not carry the hack's name"

for page in "$root"/usr/share/man/man*/*.gz; do
  # -W warning: style remarks are not faults; warnings and errors are.
  zcat "$page" | mandoc -Tlint -W warning || fail "mandoc finds fault with ${page#"$root"/}"
done

"$root/usr/libexec/xscreensaver/lumivane-hack" --help | grep -q -- '-window-id'
"$root/usr/libexec/xscreensaver/lumivane-hack" --version | grep -qx 'lumivane-hack [0-9.]*'
env -u DISPLAY "$root/usr/bin/lumivane" --version | grep -qx 'lumivane [0-9.]*'
"$root/usr/bin/lumivane-render" --help >/dev/null
# `make install` under its default prefix puts the hack and its description
# where XScreenSaver reads them, and `make uninstall` takes back all of it.
stage=$(mktemp -d)
trap 'rm -rf "$root" "$stage"' EXIT
make -s -C "$top" install DESTDIR="$stage" BUILD_DIR="$build" >/dev/null
for path in usr/libexec/xscreensaver/lumivane-hack usr/share/xscreensaver/config/lumivane-hack.xml \
            usr/local/bin/lumivane usr/local/share/applications/screensavers/lumivane.desktop; do
  [ -f "$stage/$path" ] || fail "make install wrote no $path"
done
make -s -C "$top" uninstall DESTDIR="$stage" BUILD_DIR="$build" >/dev/null
left=$(find "$stage" -type f)
[ -z "$left" ] || fail "make uninstall left $left"

echo "$deb: lintian, the entry, the description, the man pages, files and programs are fine"

# The real hosts read the installed package: as root, the package is
# installed for the test and removed after it (skipped, with a line saying
# why, where it cannot be done without touching what is installed here).
"$top/scripts/test-hosts.sh" "$build/$deb" "$build/host-screens"
