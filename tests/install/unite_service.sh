#!/usr/bin/env bash
# unite_service.sh UNIT ONDRAL_RUN
# systemd-analyze verifies the example unit for an instance on a serial device without a word,
# and judges its sandbox tight; skipped where systemd-analyze is absent. The unit runs
# /usr/bin/ondral-run, which the build tree does not have: the copy checked runs the one built.
set -uo pipefail
unit=$1 run=$2
command -v systemd-analyze >/dev/null 2>&1 || { echo "SKIP: no systemd-analyze"; exit 77; }
tmp="$(mktemp -d "${TMPDIR:-/tmp}/ondral-unite.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
grep -q '^ExecStart=/usr/bin/ondral-run ' "$unit" || { echo "FAIL: ExecStart is not /usr/bin/ondral-run"; exit 1; }
sed "s#^ExecStart=/usr/bin/ondral-run #ExecStart=$run #" "$unit" >"$tmp/ondral-scpi@.service"
# verify reports a bad line but still exits 0: anything it says is a failure.
out="$(cd "$tmp" && systemd-analyze verify --man=no "$tmp/ondral-scpi@ttyUSB0.service" 2>&1)"
status=$?
[ "$status" -eq 0 ] && [ -z "$out" ] || { echo "FAIL: systemd-analyze verify ($status):"$'\n'"$out"; exit 1; }
# Exposure 0 to 10 ("OK" up to 3.9): only the serial device and the loopback are needed.
out="$(cd "$tmp" && systemd-analyze security --offline=yes --threshold=30 \
         "$tmp/ondral-scpi@ttyUSB0.service" 2>&1)" ||
  { echo "FAIL: exposure above 3.0:"$'\n'"$(tail -3 <<<"$out")"; exit 1; }
tail -1 <<<"$out"
echo "unit verified"
