#!/usr/bin/env bash
# Builds the Debian package from a build tree (default build/) and checks it
# in a throw-away root: its dependencies, its file list, and that the
# installed hack runs.
set -euo pipefail
build=${1:-build}
cd "$build"
rm -f lumivane_*.deb
cpack -G DEB >/dev/null
deb=$(ls lumivane_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'fonts-ipafont-gothic' <<<"$depends" || { echo "$deb: no font in Depends: $depends"; exit 1; }

dpkg -x "$deb" "$root"
expected=(
  usr/bin/lumivane
  usr/bin/lumivane-render
  usr/libexec/xscreensaver/lumivane-hack
  usr/share/man/man1/lumivane.1
  usr/share/man/man1/lumivane-render.1
  usr/share/man/man6/lumivane-hack.6
  usr/share/xscreensaver/config/lumivane.xml
  usr/share/applications/screensavers/lumivane.desktop
)
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || { echo "$deb: $path missing"; exit 1; }
done
extra=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | sort |
  comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || { echo "$deb: unexpected files: $extra"; exit 1; }

"$root/usr/libexec/xscreensaver/lumivane-hack" --help | grep -q -- '-window-id'
"$root/usr/bin/lumivane-render" --help >/dev/null
grep -q '^Categories=Screensaver;$' "$root/usr/share/applications/screensavers/lumivane.desktop"
grep -q 'Exec=/usr/libexec/xscreensaver/lumivane-hack -root' \
  "$root/usr/share/applications/screensavers/lumivane.desktop"
echo "$deb: dependencies, files and the installed hack are fine"
