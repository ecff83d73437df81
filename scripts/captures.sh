#!/usr/bin/env bash
# Makes the README's screenshots from the real program: its own virtual display (no window
# manager, so no frames), the simulated supply on "Com1:", clicks on the toolbar, one picture of
# the standard view, the extended view and the sequence window.
#   scripts/captures.sh [FOLDER]        default docs/captures; the build is $ONDRAL_BUILD (build/)
set -euo pipefail
source "$(dirname "$0")/common.sh"

OUT="${1:-$ONDRAL_ROOT/docs/captures}"
# The menu bar's height: the toolbar's buttons are this far down, then 15 px to their middle.
MENU="${ONDRAL_MENU_HEIGHT:-21}"

ondral_install xvfb xdotool imagemagick qt6-qpa-plugins
ondral_build
mkdir -p "$OUT"

TMP="$(mktemp -d "${TMPDIR:-/tmp}/ondral-captures.XXXXXX")"
PIDS=()
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$TMP"
}
trap cleanup EXIT

die() {
  echo "captures: $*" >&2
  local f
  for f in "$TMP"/*.log; do [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; cat "$f" >&2; }; done
  exit 1
}

# Waits up to 10 s for a visible window whose name matches the regular expression; prints its id.
window() {
  local id
  for _ in $(seq 1 100); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  die "no window named /$1/"
}

# Clicks the toolbar button whose left edge is at x, then takes the pointer off every window.
toolbar() {
  xdotool mousemove --window "$1" $(($2 + 11)) $((MENU + 15)) click 1
  xdotool mousemove 1023 767
}

# Waits for the window to be drawn, then saves it.
capture() {
  sleep 1
  import -window "$1" "$OUT/$2"
  echo "$OUT/$2"
}

# A display of its own: Xvfb picks a free number and writes it on descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$TMP/display" 2>"$TMP/xvfb.log" &
PIDS+=($!)
for _ in $(seq 1 100); do [ -s "$TMP/display" ] && break; sleep 0.05; done
[ -s "$TMP/display" ] || die "Xvfb did not start"
DISPLAY=":$(head -n1 "$TMP/display")"
export DISPLAY
export QT_QPA_PLATFORM=xcb

"$ONDRAL_BUILD/sim/alimsim" --path-file "$TMP/alimsim.path" </dev/null >/dev/null \
  2>"$TMP/alimsim.log" &
PIDS+=($!)
for _ in $(seq 1 100); do [ -s "$TMP/alimsim.path" ] && break; sleep 0.05; done
[ -s "$TMP/alimsim.path" ] || die "the simulated supply gave no device path"
ONDRAL_COM1="$(head -n1 "$TMP/alimsim.path")"
export ONDRAL_COM1

# A working folder whose confcom.dat names Com1: (the rest of the record is left to the dialog).
mkdir "$TMP/work"
{ printf 'Com1:'; head -c 35 /dev/zero; } >"$TMP/work/confcom.dat"
(cd "$TMP/work" && exec "$ONDRAL_BUILD/app/ondral") >/dev/null 2>"$TMP/ondral.log" &
PIDS+=($!)

main="$(window '^Kalvor')"
toolbar "$main" 95  # Ouvrir le port de communication
[ "$(window '^Kalvor - Affichage standard$')" = "$main" ] || die "not connected"
capture "$main" standard.png

toolbar "$main" 180  # Affichage étendu
window '^Kalvor - Affichage .+tendu$' >/dev/null
capture "$main" etendu.png

toolbar "$main" 218  # Séquence automatisée
capture "$(window '^S.+quence automatis.+e$')" sequence.png
