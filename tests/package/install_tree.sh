#!/bin/sh
# Installs the build into a scratch root and checks what a packager gets: every file in place,
# the desktop entry and metainfo valid, no path of the build or source tree in any installed
# file (debug sections decompressed first), and an installed program that finds its data
# relative to itself.
set -eu
build="$1" source="$2" bindir="$3"
root=$(mktemp -d /tmp/zq-install-XXXXXX)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr > "$root.log" 2>&1 || { cat "$root.log"; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
usr="$root/usr"
fail=0
for f in "$bindir/zelquin" "$bindir/zelquin-server" "$bindir/zelquin-bot" "$bindir/zelquin-catalog" \
         share/applications/io.zelquin.Zelquin.desktop share/metainfo/io.zelquin.Zelquin.metainfo.xml \
         share/icons/hicolor/scalable/apps/io.zelquin.Zelquin.svg share/man/man6/zelquin.6 \
         share/man/man1/zelquin-server.1 share/zelquin/catalog/dynamic/assets/registry.json; do
  [ -e "$usr/$f" ] || { echo "missing: /usr/$f"; fail=1; }
done
# The server's unit starts the installed program with the installed config.
unit="$usr/lib/systemd/system/zelquin-server.service"
if [ -e "$unit" ]; then
  grep -q "^ExecStart=/usr/$bindir/zelquin-server --config /etc/zelquin/server.toml " "$unit" \
    || { echo "unit runs: $(grep ^ExecStart "$unit")"; fail=1; }
else
  echo "missing: /usr/lib/systemd/system/zelquin-server.service"; fail=1
fi
[ -e "$root/etc/zelquin/server.toml" ] || { echo "missing: /etc/zelquin/server.toml"; fail=1; }
for size in 16 24 32 48 64 128 256 512; do
  [ -s "$usr/share/icons/hicolor/${size}x${size}/apps/io.zelquin.Zelquin.png" ] || { echo "missing icon ${size}"; fail=1; }
done
desktop-file-validate "$usr/share/applications/io.zelquin.Zelquin.desktop" || fail=1
appstreamcli validate --no-net --explain "$usr/share/metainfo/io.zelquin.Zelquin.metainfo.xml" > "$root/as.txt" 2>&1 \
  || { cat "$root/as.txt"; fail=1; }
# The tree's paths, in the clear: debug sections are installed compressed.
find "$usr" -type f -perm -u+x | while read -r exe; do
  objcopy --decompress-debug-sections "$exe" "$root/plain" 2>/dev/null || cp "$exe" "$root/plain"
  if grep -q -a -F "$source" "$root/plain"; then echo "build path in $exe: $(grep -a -o -F "$source[^[:cntrl:]]*" "$root/plain" | head -1)"; exit 1; fi
done || fail=1
if grep -r -l -a -F "$source" "$usr"; then echo "build path in the files above"; fail=1; fi
if grep -r -l -a -F "$build" "$usr"; then echo "build path in the files above"; fail=1; fi
# The installed catalogue is found beside the installed program, from another folder.
cd "$root"
HOME="$root/home" "$usr/$bindir/zelquin-catalog" check --data-dir "$root/data" --practice-port 0 --log-level off \
  > "$root/check.txt" 2>&1 || { cat "$root/check.txt"; fail=1; }
grep -q "^revision:" "$root/check.txt" || fail=1
[ "$fail" -eq 0 ] && echo "install tree ok: $(du -sh "$usr" | cut -f1)"
exit "$fail"
