#!/usr/bin/env bash
# valide_entrees.sh METAINFO DESKTOP
# The AppStream entry passes appstreamcli (no network), names the menu entry and the three
# programs; the menu entry passes desktop-file-validate. Skipped where neither tool is installed.
set -uo pipefail
metainfo=$1 desktop=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
ran=0
if command -v appstreamcli >/dev/null 2>&1; then
  ran=1
  out="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || fail "appstreamcli rejects $metainfo:"$'\n'"$out"
  # What the entry must say to tie it to this package.
  for motif in '<launchable type="desktop-id">ondral.desktop</launchable>' '<binary>ondral</binary>' \
               '<binary>ondral-run</binary>' '<binary>alimsim</binary>' 'docs/captures/standard.png</image>'; do
    grep -qF "$motif" "$metainfo" || fail "$metainfo lacks $motif"
  done
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
  ran=1
  out="$(desktop-file-validate "$desktop" 2>&1)"
  [ $? -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate on $desktop:"$'\n'"$out"
fi
[ "$ran" -eq 1 ] || { echo "SKIP: neither appstreamcli nor desktop-file-validate is installed"; exit 77; }
[ "$failures" -eq 0 ] || exit 1
echo "AppStream entry and menu entry valid"
