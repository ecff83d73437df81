#!/usr/bin/env bash
# distance_pyvisa.sh ONDRAL ALIMSIM CLIENT VENV
# The program as built, offscreen, with its server on a free port of the loopback and connected
# to the simulated supply on a pseudo-terminal, driven by the PyVISA script CLIENT run in the
# virtual environment VENV (made here when missing). Exit 77 (skipped) when there is no Python 3,
# or when CLIENT exits 77 (a tool it drives is not installed).
set -uo pipefail
ondral=$1 alimsim=$2 client=$3 venv=$4

# Debian's interpreter first: its packages python3-pyvisa and python3-pyvisa-py are what the
# build installs; another python3 on the path may not see them.
python=""
for p in /usr/bin/python3 "$(command -v python3 2>/dev/null)"; do
  if [ -n "$p" ] && [ -x "$p" ]; then python=$p; break; fi
done
[ -n "$python" ] || { echo "no Python 3: skipped"; exit 77; }

if [ ! -x "$venv/bin/python" ]; then
  "$python" -m venv --system-site-packages "$venv" >/dev/null 2>&1 || rm -rf "$venv"
fi
[ -x "$venv/bin/python" ] && python="$venv/bin/python"
if ! "$python" -c 'import pyvisa, pyvisa_py' 2>/dev/null; then
  # The package index, where it can be reached; the Debian packages otherwise.
  [ -x "$venv/bin/pip" ] &&
    "$venv/bin/pip" install -q --retries 0 --timeout 10 pyvisa pyvisa-py >/dev/null 2>&1
  if ! "$python" -c 'import pyvisa, pyvisa_py' 2>/dev/null; then
    echo "FAIL: PyVISA is not importable by $python (apt-get install python3-pyvisa python3-pyvisa-py)" >&2
    exit 1
  fi
fi

tmp="$(mktemp -d "${TMPDIR:-/tmp}/ondral-pyvisa.XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# The supply's fault commands go through a pipe whose path CLIENT finds in
# ONDRAL_ALIMSIM_COMMANDES (held open here, so the supply never sees the end of its input).
mkfifo "$tmp/alimsim.cmd"
exec 3<>"$tmp/alimsim.cmd"
export ONDRAL_ALIMSIM_COMMANDES="$tmp/alimsim.cmd"
"$alimsim" --path-file "$tmp/alimsim.path" <&3 >/dev/null 2>"$tmp/alimsim.log" &
pids+=($!)
for _ in $(seq 1 200); do [ -s "$tmp/alimsim.path" ] && break; sleep 0.05; done
[ -s "$tmp/alimsim.path" ] || { echo "FAIL: the simulated supply gave no device path" >&2; exit 1; }

# A working folder whose confcom.dat names Com1: (the rest of the record left at zero).
mkdir "$tmp/work"
{ printf 'Com1:'; head -c 35 /dev/zero; } >"$tmp/work/confcom.dat"
(cd "$tmp/work" &&
  ONDRAL_COM1="$(head -n1 "$tmp/alimsim.path")" QT_QPA_PLATFORM=offscreen \
    exec "$ondral" --scpi=0 --ouvrir-port 3<&-) >"$tmp/ondral.out" 2>"$tmp/ondral.err" &
pids+=($!)
# The program says the port it got once it listens; it is connected before it serves a line.
port=""
for _ in $(seq 1 400); do
  port="$(sed -n 's/^SCPI 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$tmp/ondral.out")"
  [ -n "$port" ] && break
  kill -0 "${pids[1]}" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "FAIL: the program gave no port:" >&2
  cat "$tmp/ondral.out" "$tmp/ondral.err" >&2
  exit 1
fi

"$python" "$client" "$port"
status=$?
[ "$status" -eq 77 ] && exit 77  # the client found its tool missing
if [ "$status" -ne 0 ]; then
  echo "FAIL: the PyVISA client ended with status $status; the program said:" >&2
  cat "$tmp/ondral.err" >&2
  exit 1
fi
