#!/usr/bin/env bash
# Makes the spreadsheet's CSV files of this folder again from sources/, with the spreadsheet
# itself (apt-get install libreoffice-calc-nogui) in a French locale: each source opened, then
# saved as CSV with ';', '"' around text, UTF-8, the cells as shown. The .csv sources are this
# program's own exports, opened as a French user opens them (';' or ',' as the file has it,
# French language, special numbers detected); lo_*_guillemets.csv has every text cell quoted.
# The .fods sources are sheets typed by hand (durations, times of day, volts with two
# decimals, a blank row, notes beside the data).
set -euo pipefail
cd "$(dirname "$0")"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
mkdir -p "$travail/locale" "$travail/home" "$travail/sortie"
localedef -i fr_FR -f UTF-8 "$travail/locale/fr_FR.UTF-8"
export LOCPATH="$travail/locale" LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 HOME="$travail/home"

# Field separator, text delimiter, UTF-8, first line, column formats, French language, then
# on export: quote every text cell, detect special numbers, save the cells as shown.
ecrit() { echo "csv:Text - txt - csv (StarCalc):59,34,76,1,,1036,$1,true,true"; }
lit() { echo "CSV:$1,34,76,1,,1036,false,true"; }
convertit() {  # source, name of the result, import filter or "", quote all text cells
  local filtre=()
  [ -n "$3" ] && filtre=(--infilter="$3")
  mkdir -p "$travail/un"
  soffice --headless "${filtre[@]}" --convert-to "$(ecrit "$4")" --outdir "$travail/un" \
    "sources/$1" >/dev/null 2>&1
  mv "$travail/un/${1%.*}.csv" "$2"
}
convertit fenetre_ancienne.csv lo_fenetre_ancienne.csv "$(lit 59)" false
convertit fenetre_ancienne.csv lo_fenetre_guillemets.csv "$(lit 59)" true
convertit export_tableur.csv lo_export_tableur.csv "$(lit 59)" false
convertit export_point.csv lo_export_point.csv "$(lit 44)" false
for f in saisie_relatif saisie_absolu refus_centiemes refus_155 refus_colonne; do
  convertit "$f.fods" "lo_$f.csv" "" false
done
