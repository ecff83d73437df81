#!/usr/bin/env bash
# paquet.sh CPACK BUILD VERSION
# Makes the Debian package of BUILD as `cmake --build BUILD --target package` does (CPack with
# its configuration, but into a folder of its own and without building anything: other tests
# may be reading the build tree), then checks with dpkg-deb what it holds,
# its control fields and dependencies, runs the programs it holds, and has lintian judge it:
# no error, and no warning but the ones kept on purpose (listed below, with why in the README).
set -uo pipefail
cpack=$1 build=$2 version=$3
for c in dpkg-deb dpkg-architecture readelf lintian; do
  command -v "$c" >/dev/null 2>&1 ||
    { echo "FAIL: $c is missing (dpkg-dev, binutils, lintian: ./test.sh installs them)" >&2; exit 1; }
done
tmp="$(mktemp -d "${TMPDIR:-/tmp}/ondral-paquet.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

arch="$(dpkg --print-architecture)"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
deb="$tmp/ondral_${version}_$arch.deb"
if ! (cd "$build" && "$cpack" --config "$build/CPackConfig.cmake" -B "$tmp") >"$tmp/build.log" 2>&1; then
  cat "$tmp/build.log" >&2
  echo "FAIL: cpack failed" >&2
  exit 1
fi
[ -f "$deb" ] || { echo "FAIL: no ${deb##*/}; made: $(ls "$tmp"/*.deb 2>&1)" >&2; exit 1; }

# What it holds: these files, all under /usr, owned by root, and nothing else.
lib="usr/lib/$multiarch"
expected="$(sort <<EOL
usr/bin/alimsim
usr/bin/ondral
usr/bin/ondral-run
$lib/libondralsys.so
$lib/libtressel.so
$lib/libvitrine.so
usr/share/applications/ondral.desktop
usr/share/doc/ondral/README.md
usr/share/doc/ondral/changelog.gz
usr/share/doc/ondral/copyright
usr/share/doc/ondral/docs/captures/etendu.png
usr/share/doc/ondral/docs/captures/sequence.png
usr/share/doc/ondral/docs/captures/standard.png
usr/share/doc/ondral/examples/ondral-scpi@.service
usr/share/icons/hicolor/128x128/apps/ondral.png
usr/share/icons/hicolor/256x256/apps/ondral.png
usr/share/icons/hicolor/48x48/apps/ondral.png
usr/share/man/man1/alimsim.1.gz
usr/share/man/man1/ondral-run.1.gz
usr/share/man/man1/ondral.1.gz
usr/share/metainfo/org.ondral.Ondral.metainfo.xml
EOL
)"
listing="$(dpkg-deb -c "$deb")"
files="$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | sort)"
[ "$files" = "$expected" ] ||
  fail "the package's files differ (< expected, > held):"$'\n'"$(diff <(echo "$expected") <(echo "$files"))"
bad="$(awk '$2 != "root/root" || ($6 !~ /^\.\/usr\// && $6 != "./")' <<<"$listing")"
[ -z "$bad" ] || fail "not root's, or outside /usr:"$'\n'"$bad"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ondral ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = electronics ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+>$' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
description="$(field Description)"
[ "$(wc -l <<<"$description")" -ge 2 ] || fail "the description has no paragraph: $description"
while IFS= read -r l; do
  [ "$(LC_ALL=C.UTF-8 bash -c 'echo ${#1}' _ "$l")" -le 80 ] || fail "description line over 80 characters: $l"
done <<<"$description"
[ "$(field Recommends)" = qt6-translations-l10n ] || fail "Recommends: $(field Recommends)"
depends="$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')"
grep -qx qt6-qpa-plugins <<<"$depends" || fail "Depends lacks qt6-qpa-plugins: $(field Depends)"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers 2>/dev/null | grep -qx 'activate-noawait ldconfig' ||
  fail "no ldconfig trigger for the libraries in $lib"

# Every library the programs and libraries need is in the package or in a package it depends
# on (as this machine's dpkg knows them); none of its own libraries is left to another package.
mkdir -p "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root"
ours="$(cd "$tmp/root/$lib" && ls)"
for f in usr/bin/ondral usr/bin/ondral-run usr/bin/alimsim "$lib"/*.so; do
  elf="$tmp/root/$f"
  [ -f "$elf" ] || continue
  dynamic="$(readelf -d "$elf")"
  grep -Eq 'R(UN)?PATH' <<<"$dynamic" && fail "$f keeps a run path: $(grep -E 'R(UN)?PATH' <<<"$dynamic")"
  readelf -S "$elf" | grep -q '\.debug_info' && fail "$f is not stripped"
  for so in $(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic"); do
    grep -qx "$so" <<<"$ours" && continue
    path="$(ldconfig -p | awk -v so="$so" '$1 == so && /x86-64|'"$multiarch"'/ { print $NF; exit }')"
    [ -z "$path" ] && path="$(ldconfig -p | awk -v so="$so" '$1 == so { print $NF; exit }')"
    owner="$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -1 | cut -d: -f1)"
    [ -n "$owner" ] || owner="$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1)"
    grep -qx "$owner" <<<"$depends" || fail "$f needs $so ($owner), not in Depends: $(field Depends)"
  done
done

# The programs it holds run (their libraries given by hand: the package has no run path).
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= LD_LIBRARY_PATH="$tmp/root/$lib" "$tmp/root/usr/bin/$@"; }
[ "$(run ondral --version 2>&1)" = "ondral $version" ] || fail "ondral --version: $(run ondral --version 2>&1)"
run ondral-run --help >"$tmp/out" 2>&1 || fail "ondral-run --help: $(cat "$tmp/out")"
run alimsim --help >"$tmp/out" 2>&1 || fail "alimsim --help: $(cat "$tmp/out")"

# lintian: no error; the warnings kept, and why, are in the README ("Paquet Debian").
kept='maintainer-script-empty|package-name-doesnt-match-sonames|shared-library-lacks-version'
lintian --no-tag-display-limit "$deb" >"$tmp/lintian" 2>&1
grep -v '^running with root privileges' "$tmp/lintian" | grep -E '^[EWX]:' | sed 's/^/lintian: /'
grep -E '^[EX]:' "$tmp/lintian" >/dev/null && fail "lintian reports errors"
grep -E '^W:' "$tmp/lintian" | grep -Ev "^W: ondral: ($kept) " >"$tmp/new" && fail "lintian warns anew:"$'\n'"$(cat "$tmp/new")"

[ "$failures" -eq 0 ] || exit 1
echo "${deb##*/}: $(wc -l <<<"$files") files, Depends: $(field Depends)"
