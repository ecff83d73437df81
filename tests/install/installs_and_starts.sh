#!/usr/bin/env bash
# installs_and_starts.sh CMAKE BUILD BINDIR LIBDIR DATAROOTDIR READELF
# Installs BUILD under a temporary prefix, checks what lands where, then runs the installed
# programs with an empty LD_LIBRARY_PATH from a working folder of their own.
set -uo pipefail
cmake=$1 build=$2 bindir=$3 libdir=$4 datadir=$5 readelf=$6

tmp="$(mktemp -d "${TMPDIR:-/tmp}/ondral-install.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install failed" >&2
  exit 1
fi

# What must be there.
libs=(libtressel.so libvitrine.so libondralsys.so)
expected=("$bindir/ondral" "$bindir/ondral-run" "$bindir/alimsim" "$datadir/applications/ondral.desktop"
          "$datadir/doc/ondral/README.md")
for l in "${libs[@]}"; do expected+=("$libdir/$l"); done
for s in 48 128 256; do expected+=("$datadir/icons/hicolor/${s}x$s/apps/ondral.png"); done
for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
for p in ondral ondral-run alimsim; do
  [ -x "$prefix/$bindir/$p" ] || fail "$bindir/$p is not executable"
done

# What must not be: static libraries, tests, benchmarks, the drawing tools, other programs.
while IFS= read -r f; do
  fail "unexpected file installed: ${f#"$prefix"/}"
done < <(find "$prefix" -type f \( -name '*.a' -o -name 'test_*' -o -name 'bench_*' \
                                   -o -name 'dessine_*' \))
for f in "$prefix/$bindir"/*; do
  case "${f##*/}" in ondral | ondral-run | alimsim) ;; *) fail "unexpected program in $bindir: ${f##*/}" ;; esac
done

# Each icon is a PNG of the size its folder names (width and height at bytes 16 to 23).
for s in 48 128 256; do
  icon="$prefix/$datadir/icons/hicolor/${s}x$s/apps/ondral.png"
  [ -f "$icon" ] || continue
  header="$(od -An -tx1 -N8 "$icon" | tr -d ' \n')"
  [ "$header" = "89504e470d0a1a0a" ] || fail "${s}x$s icon is not a PNG"
  size="$(od -An -tu4 --endian=big -j16 -N8 "$icon" | xargs)"
  [ "$size" = "$s $s" ] || fail "${s}x$s icon is $size"
done

desktop="$prefix/$datadir/applications/ondral.desktop"
if [ -f "$desktop" ]; then
  grep -qx 'Exec=ondral' "$desktop" || fail "the desktop entry does not start ondral"
  grep -qx 'Icon=ondral' "$desktop" || fail "the desktop entry does not name the icon"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate rejects the entry"
  fi
fi

# The libraries are found relative to the programs: every search path starts at $ORIGIN, none
# leads back into the build tree, where ldd would find them too.
for f in "$bindir/ondral" "$bindir/ondral-run" "$bindir/alimsim" "${libs[@]/#/$libdir/}"; do
  [ -f "$prefix/$f" ] || continue
  paths="$("$readelf" -d "$prefix/$f" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')"
  IFS=: read -ra entries <<<"$paths"
  for e in "${entries[@]}"; do
    case "$e" in "\$ORIGIN"*) ;; *) fail "$f searches $e (run path: $paths)" ;; esac
  done
done
for f in "$bindir/ondral" "$bindir/ondral-run" "${libs[@]/#/$libdir/}"; do
  [ -f "$prefix/$f" ] || continue
  deps="$(LD_LIBRARY_PATH='' ldd "$prefix/$f" 2>&1)"
  if grep -q 'not found' <<<"$deps"; then
    fail "$f: libraries not found:"$'\n'"$(grep 'not found' <<<"$deps")"
  fi
done
deps="$(LD_LIBRARY_PATH='' ldd "$prefix/$bindir/ondral" 2>&1)"
for l in "${libs[@]}"; do
  found="$(awk -v l="$l" '$1 == l && $2 == "=>" { print $3 }' <<<"$deps")"
  if [ -z "$found" ] || [ "$(realpath "$found")" != "$(realpath "$prefix/$libdir/$l")" ]; then
    fail "ondral does not load $l from the prefix: ${found:-not loaded}"
  fi
done

# The installed program keeps running on its own: pictures compiled in, libraries found.
mkdir -p "$tmp/work"
(cd "$tmp/work" &&
  LD_LIBRARY_PATH='' QT_QPA_PLATFORM=offscreen timeout 2 "$prefix/$bindir/ondral" \
    >"$tmp/ondral.out" 2>"$tmp/ondral.err")
status=$?
[ "$status" -eq 124 ] ||
  fail "ondral ended by itself with status $status:"$'\n'"$(cat "$tmp/ondral.err")"
if grep -Eiq 'illisible|cannot open shared object|error while loading' "$tmp/ondral.err"; then
  fail "ondral complained:"$'\n'"$(cat "$tmp/ondral.err")"
fi

(cd "$tmp/work" && LD_LIBRARY_PATH='' "$prefix/$bindir/alimsim" --help >"$tmp/alimsim.out" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "alimsim --help ended with status $status: $(cat "$tmp/alimsim.out")"
grep -q '^usage: alimsim' "$tmp/alimsim.out" || fail "alimsim --help printed no usage"

# The windowless runner needs no display and no Qt, and says how to use it in French.
deps="$(LD_LIBRARY_PATH='' ldd "$prefix/$bindir/ondral-run" 2>&1)"
grep -q 'libQt' <<<"$deps" && fail "ondral-run loads Qt:"$'\n'"$(grep libQt <<<"$deps")"
(cd "$tmp/work" && env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH='' \
  "$prefix/$bindir/ondral-run" --help >"$tmp/run.out" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "ondral-run --help ended with status $status: $(cat "$tmp/run.out")"
grep -q '^usage : ondral-run' "$tmp/run.out" || fail "ondral-run --help printed no usage"

[ "$failures" -eq 0 ] || exit 1
echo "installed and started from $prefix"
