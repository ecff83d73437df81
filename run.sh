#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated supply on a pseudo-terminal and the
# program on "Com1:" pointing at it. The supply stops when the program ends.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: Ondral is a desktop program. Run it under a virtual display with" >&2
  echo "  xvfb-run -a ./run.sh        (Debian package xvfb)" >&2
  exit 1
fi

ondral_install "${ONDRAL_DRIVER_PACKAGES[@]}"
ondral_build

# The program's own working folder: confcom.dat is written there and kept between runs.
WORKDIR="${ONDRAL_WORKDIR:-${XDG_DATA_HOME:-$HOME/.local/share}/ondral}"
mkdir -p "$WORKDIR"

# Fault commands for the simulated supply go through this pipe (see README).
CMDPIPE="$WORKDIR/alimsim.cmd"
PATHFILE="$WORKDIR/alimsim.path"
rm -f "$CMDPIPE" "$PATHFILE"
mkfifo "$CMDPIPE"
exec 3<>"$CMDPIPE"  # held open so the supply never sees the end of its input

"$ONDRAL_BUILD/sim/alimsim" --path-file "$PATHFILE" <&3 >"$WORKDIR/alimsim.out" 2>"$WORKDIR/alimsim.log" &
SIM_PID=$!
cleanup() {
  kill "$SIM_PID" 2>/dev/null || true
  wait "$SIM_PID" 2>/dev/null || true
  exec 3>&-
  rm -f "$CMDPIPE" "$PATHFILE"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  [ -s "$PATHFILE" ] && break
  kill -0 "$SIM_PID" 2>/dev/null || { echo "The simulated supply did not start:" >&2; cat "$WORKDIR/alimsim.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$PATHFILE" ] || { echo "The simulated supply gave no device path." >&2; exit 1; }
export ONDRAL_COM1="$(head -n1 "$PATHFILE")"
echo "Simulated supply on $ONDRAL_COM1 (Com1:); fault commands: echo 'help' > $CMDPIPE"
echo "Working folder: $WORKDIR"

cd "$WORKDIR"
"$ONDRAL_BUILD/app/ondral" "$@"
