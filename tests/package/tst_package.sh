#!/usr/bin/env bash
# The Debian package as a user gets it: made by scripts/package from this build tree, unpacked with
# dpkg-deb -x into a throwaway root (no root rights needed), its files checked and validated with
# lintian, desktop-file-validate and appstreamcli, and both programs run from that root with the
# build tree's paths nowhere in them. Runs on an X display (xvfb-run), where the window is looked at.
#   tst_package.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
failures=0
fail() {
  echo "FAIL! $*" >&2
  failures=$((failures + 1))
}
pass() { echo "PASS   $*"; }
check() { # check DESCRIPTION COMMAND...: passes when the command succeeds
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

tmp=$(mktemp -d)
gui_pid=
cleanup() {
  [ -z "$gui_pid" ] || kill "$gui_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
app_id=$(sed -n 's/^set(TIVRA_APPLICATION_ID "\(.*\)")$/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] && [ -n "$app_id" ] || { echo "no project version or application id found" >&2; exit 1; }

# --- The package --------------------------------------------------------------------------------
deb=$("$source_dir/scripts/package" --build "$build_dir" "$tmp/out") || { echo "scripts/package failed" >&2; exit 1; }
check "the package is named tivra-note_${version}_<arch>.deb" \
  test "$(basename "$deb")" = "tivra-note_${version}_$(dpkg --print-architecture).deb"
root=$tmp/root
dpkg-deb -x "$deb" "$root" || { echo "dpkg-deb -x failed" >&2; exit 1; }
dpkg-deb -e "$deb" "$tmp/control"

# Only the programs, their data and the PAM service: nothing in a home, /var or /opt, so that
# removing the package never reaches the user's notes.
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -E '^\./(usr|etc)(/|$)|^\./$')
check "every file lies under /usr or /etc" test -z "$outside"
for path in \
  usr/bin/tivra-note \
  usr/bin/tivra-note-cli \
  "usr/share/applications/$app_id.desktop" \
  "usr/share/metainfo/$app_id.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  etc/pam.d/tivra-note \
  usr/share/doc/tivra-note/copyright \
  usr/share/doc/tivra-note/changelog.gz \
  usr/share/man/man1/tivra-note.1.gz \
  usr/share/man/man1/tivra-note-cli.1.gz; do
  check "/$path is in the package" test -s "$root/$path"
done
for size in 16 24 32 48 64 128 256 512; do
  png="$root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
  check "the ${size}x$size icon is a PNG of that size" \
    sh -c "file -b '$png' | grep -q '^PNG image data, $size x $size,'"
done
check "the PAM service is the one in resources/" cmp -s "$root/etc/pam.d/tivra-note" "$source_dir/resources/pam.d/tivra-note"
check "the PAM service is a conffile" grep -qx /etc/pam.d/tivra-note "$tmp/control/conffiles"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6webenginecore6 libqt6webenginewidgets6 libqt6keychain1 libpam0g libssl3 fonts-inter libsecret-1-0; do
  check "Depends names $needed" sh -c "printf '%s' '$depends' | grep -q -E '(^|, )$needed( |,|$)'"
done
check "the copyright file is machine-readable" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$root/usr/share/doc/tivra-note/copyright"
check "the copyright file names the bundled DOMPurify and its licences" \
  grep -q '^License: Apache-2.0 or MPL-2.0$' "$root/usr/share/doc/tivra-note/copyright"
# gzip -9n: no file name (flag byte 0) and no time stamp (bytes 4-7 zero).
for gz in usr/share/doc/tivra-note/changelog.gz usr/share/man/man1/tivra-note.1.gz; do
  check "/$gz has no name or time stamp" \
    test "$(od -A n -t x1 -j 3 -N 5 "$root/$gz" | tr -d ' \n')" = 0000000000
done
check "the changelog's first entry is version $version" \
  sh -c "zcat '$root/usr/share/doc/tivra-note/changelog.gz' | head -n 1 | grep -q '^tivra-note ($version) '"

# --- Validators ---------------------------------------------------------------------------------
desktop="$root/usr/share/applications/$app_id.desktop"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
out=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges')
check "lintian reports no error or warning${out:+: $out}" test -z "$(printf '%s' "$out" | grep -E '^[EW]:')"
out=$(desktop-file-validate "$desktop" 2>&1)
check "desktop-file-validate passes${out:+: $out}" test -z "$out"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1)
check "appstreamcli validate passes with no warning${out:+: $out}" \
  sh -c "printf '%s' \"\$1\" | grep -q '^✔ Validation was successful' && ! printf '%s' \"\$1\" | grep -q -E '^[EW]:'" - "$out"
check "the desktop entry's icon is the application id" grep -qx "Icon=$app_id" "$desktop"
check "the desktop entry has the New Note action" \
  sh -c "grep -qx 'Actions=new-note;' '$desktop' && grep -qx 'Exec=tivra-note --new-note' '$desktop' && grep -qx 'Name=New Note' '$desktop'"
check "the metainfo's id and launchable are the application id" \
  sh -c "grep -q '<id>$app_id</id>' '$metainfo' && grep -q '<launchable type=\"desktop-id\">$app_id.desktop</launchable>' '$metainfo'"
check "the metainfo's release is version $version" grep -q "<release version=\"$version\"" "$metainfo"
# Each screenshot the metainfo names is a file of packaging/screenshots/ of the size it states.
shots=$(grep -o '<image [^>]*>[^<]*</image>' "$metainfo")
check "the metainfo names screenshots" test -n "$shots"
while IFS= read -r shot; do
  [ -n "$shot" ] || continue
  name=$(printf '%s' "$shot" | sed 's|.*/\([^/<]*\)</image>$|\1|')
  size=$(printf '%s' "$shot" | sed -n 's|.*width="\([0-9]*\)" height="\([0-9]*\)".*|\1 x \2|p')
  check "screenshot $name is in packaging/screenshots/ at $size" \
    sh -c "file -b '$source_dir/packaging/screenshots/$name' | grep -q '^PNG image data, $size,'"
done <<<"$shots"

# --- The programs, from the unpacked root -------------------------------------------------------
# Their resources are compiled in: nothing may point back at the source or build tree.
for program in tivra-note tivra-note-cli; do
  binary="$root/usr/bin/$program"
  check "$program has no RPATH or RUNPATH" sh -c "! readelf -d '$binary' | grep -q -E 'RPATH|RUNPATH'"
  check "$program names neither the source nor the build tree" \
    sh -c "! strings '$binary' | grep -q -F -e '$source_dir' -e '$build_dir'"
  missing=$(ldd "$binary" | grep 'not found')
  check "every library of $program is found${missing:+: $missing}" test -z "$missing"
done
# A fresh user with no TIVRA_NOTE_HOME: the profile is made in the XDG data directory.
home=$tmp/home
mkdir -p "$home" "$tmp/cwd"
run_cli() {
  (cd "$tmp/cwd" && env -u TIVRA_NOTE_HOME HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    "$root/usr/bin/tivra-note-cli" "$@")
}
check "tivra-note-cli --version prints version $version" test "$(run_cli --version)" = "tivra-note-cli $version"
run_cli add-note "Packaged note" >/dev/null
check "a note added by the installed CLI is listed" sh -c "printf '%s' '$(run_cli notes)' | grep -q 'Packaged note'"
check "the default profile is in the XDG data directory" test -s "$home/data/Tivra/Tivra Note/tivra_notes_cd.sqlite"

# The window, with the launcher's "New Note" action's command line, on the same profile.
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
(cd "$tmp/cwd" && exec env -u TIVRA_NOTE_HOME HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_DATA_DIRS="$root/usr/share:/usr/share" QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=xcb \
  "$root/usr/bin/tivra-note" --new-note >"$tmp/gui.out" 2>&1) &
gui_pid=$!
window=
for _ in $(seq 1 120); do
  window=$(xwininfo -root -tree 2>/dev/null | grep -F "(\"tivra-note\" \"$startup_class\")" | awk '{print $1}' | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$gui_pid" 2>/dev/null || break
  sleep 0.25
done
check "tivra-note --new-note shows a window whose class is StartupWMClass ($startup_class)" test -n "$window"
if [ -n "$window" ]; then
  check "the window carries the application's icon" \
    sh -c "xprop -id '$window' _NET_WM_ICON | grep -q '_NET_WM_ICON(CARDINAL) = '"
  sleep 1
  check "tivra-note is still running" kill -0 "$gui_pid"
fi
kill "$gui_pid" 2>/dev/null
wait "$gui_pid" 2>/dev/null
gui_pid=
check "the window's profile is the XDG data directory" test -s "$home/data/Tivra/Tivra Note/tivra-note.log"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  [ ! -s "$tmp/gui.out" ] || { echo "tivra-note said:" >&2; cat "$tmp/gui.out" >&2; }
  exit 1
fi
echo "All package checks passed"
