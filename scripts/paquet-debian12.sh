#!/usr/bin/env bash
# Installs the package on a freshly bootstrapped Debian 12 (a minimal one, made with debootstrap
# in a folder of its own), checks that the programs and the manual run from there, then purges it
# and checks that none of its files is left. Needs root and the Debian mirror that apt uses.
#   scripts/paquet-debian12.sh [build/ondral_<version>_<arch>.deb] [FOLDER]
set -euo pipefail
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
deb="$(realpath "${1:-$(ls "$root_dir"/build/ondral_*.deb | head -1)}")"
chroot_dir="${2:-$root_dir/build-debian12}"
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
mirror="$(sed -n 's/^URIs: *//p; s/^deb \(http[^ ]*\) .*/\1/p' /etc/apt/sources.list.d/*.sources \
           /etc/apt/sources.list 2>/dev/null | head -1 || true)"
mirror="${mirror:-http://deb.debian.org/debian}"

rm -rf "$chroot_dir"
echo "debootstrap bookworm from $mirror into $chroot_dir"
debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror" >"$chroot_dir.log" 2>&1 ||
  { tail "$chroot_dir.log" >&2; exit 1; }
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
cp "$deb" "$chroot_dir/tmp/"
mount -t proc proc "$chroot_dir/proc"
trap 'umount "$chroot_dir/proc"' EXIT

chroot "$chroot_dir" /bin/bash -s "$(basename "$deb")" <<'EOS'
set -uo pipefail
export DEBIAN_FRONTEND=noninteractive
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
apt-get update -qq
apt-get install -y -qq "/tmp/$1" >/tmp/install.log 2>&1 || { tail /tmp/install.log; exit 1; }
echo "installed with $(grep -c '^Setting up' /tmp/install.log) packages"
version="$(dpkg-query -W -f='${Version}' ondral)"
[ "$(ondral --version)" = "ondral $version" ] || fail "ondral --version: $(ondral --version 2>&1)"
ondral-run --help >/dev/null || fail "ondral-run --help"
alimsim --help >/dev/null || fail "alimsim --help"
(cd /tmp && QT_QPA_PLATFORM=offscreen timeout 3 ondral >/dev/null 2>&1; [ $? -eq 124 ]) ||
  fail "the window did not keep running offscreen"
apt-get install -y -qq man-db >/dev/null 2>&1
MANPAGER=cat man ondral-run 2>&1 | grep -q '^NOM' || fail "man ondral-run"
dpkg -L ondral >/tmp/files
apt-get purge -y -qq ondral >/dev/null 2>&1 || fail "apt-get purge"
while read -r f; do
  [ -d "$f" ] || [ ! -e "$f" ] || fail "left after purge: $f"
done </tmp/files
[ ! -e /usr/share/doc/ondral ] || fail "left after purge: /usr/share/doc/ondral"
! dpkg-query -W ondral >/dev/null 2>&1 || fail "dpkg still knows ondral"
[ "$failures" -eq 0 ] && echo "installed, ran and purged on a fresh Debian 12" || exit 1
EOS
