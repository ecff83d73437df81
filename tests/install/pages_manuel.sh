#!/usr/bin/env bash
# pages_manuel.sh MANDIR ONDRAL ONDRAL_RUN ALIMSIM
# Each manual page of MANDIR renders without a warning, has its sections, and lists exactly the
# options (for alimsim also the fault commands) that its program's --help prints.
set -uo pipefail
mandir=$1
declare -A programme=([ondral]=$2 [ondral-run]=$3 [alimsim]=$4)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for c in groff lexgrog; do
  command -v "$c" >/dev/null 2>&1 || { echo "SKIP: $c is missing (groff, man-db)"; exit 77; }
done

# The tags of the .TP items of section $2 of page $1, one a line, fonts and escapes removed.
tags() {
  awk -v section="$2" '
    /^\.SH/ { sub(/^\.SH +/, ""); gsub(/"/, ""); dans = ($0 == section); suivant = 0; next }
    dans && /^\.TP/ { suivant = 1; next }
    dans && suivant { print; suivant = 0 }' "$1" |
    sed -e 's/^\.[A-Z]* *//' -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/"//g'
}
# The names the tags give: the first --option of each, or with $2 the first word.
noms() { if [ "${1:-}" = mots ]; then awk '{ print $1 }'; else grep -o -- '--[a-z][a-z-]*' | awk '!vu[$0]++' | sort -u; fi; }

for page in ondral ondral-run alimsim; do
  f="$mandir/$page.1"
  [ -f "$f" ] || { fail "$f missing"; continue; }
  # As written (the issue's command: Latin-1 input) and as man renders it (UTF-8 through preconv).
  out="$(groff -man -ww -z "$f" 2>&1)"
  [ -z "$out" ] || fail "$page: groff -man -ww -z warns:"$'\n'"$out"
  out="$(groff -k -man -ww -z -Tutf8 "$f" 2>&1)"
  [ -z "$out" ] || fail "$page: groff -k -man -ww -z -Tutf8 warns:"$'\n'"$out"
  out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$f" 2>&1 >/dev/null)"
  [ -z "$out" ] || fail "$page: man --warnings says:"$'\n'"$out"
  whatis="$(lexgrog "$f" 2>&1)"
  grep -q ": \"$page - " <<<"$whatis" || fail "$page: lexgrog finds no NAME line: $whatis"

  sections=(NOM SYNOPSIS DESCRIPTION OPTIONS "STATUT DE SORTIE" FICHIERS ENVIRONNEMENT EXEMPLES
            "VOIR AUSSI")
  [ "$page" = alimsim ] && sections+=("COMMANDES DE PANNE")
  for s in "${sections[@]}"; do
    grep -Eq "^\.SH \"?$s\"?$" "$f" || fail "$page: no section $s"
  done
  for mot in confcom.dat distance.dat; do
    awk '/^\.SH FICHIERS/{d=1;next} /^\.SH/{d=0} d' "$f" | grep -q "$mot" ||
      fail "$page: FICHIERS does not name $mot"
  done
  for mot in ONDRAL_COM1 ONDRAL_COM4 ONDRAL_WORKDIR; do
    awk '/^\.SH ENVIRONNEMENT/{d=1;next} /^\.SH/{d=0} d' "$f" | grep -q "$mot" ||
      fail "$page: ENVIRONNEMENT does not name $mot"
  done

  aide="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "${programme[$page]}" --help 2>&1)" ||
    fail "$page --help failed: $aide"
  # The help's options are its lines that start with two spaces and --.
  attendu="$(grep -E '^  --' <<<"$aide" | noms)"
  trouve="$(tags "$f" OPTIONS | noms)"
  [ -n "$attendu" ] || fail "$page --help lists no option"
  [ "$attendu" = "$trouve" ] ||
    fail "$page: the page's options differ from --help's:"$'\n'"$(diff <(echo "$attendu") <(echo "$trouve"))"
  if [ "$page" = alimsim ]; then
    attendu="$(sed -n '/^Commandes/,$p' <<<"$aide" | grep -E '^  [a-z]' | noms mots | sort)"
    trouve="$(tags "$f" "COMMANDES DE PANNE" | noms mots | sort)"
    [ -n "$attendu" ] || fail "alimsim --help lists no command"
    [ "$attendu" = "$trouve" ] ||
      fail "alimsim: the page's commands differ from --help's:"$'\n'"$(diff <(echo "$attendu") <(echo "$trouve"))"
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "manual pages render, name themselves and list what --help lists"
