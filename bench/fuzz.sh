#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for SECONDS, then prints
# one table: target, executions, executions per second, corpus units, crashes.
usage() {
  cat <<'USAGE'
usage: bench/fuzz.sh [SECONDS] [--merge] [--no-build] [--only NAME]
  SECONDS     how long each target runs (default 60); the targets run side by side
  --merge     afterwards, adds to tests/fuzz/corpus/NAME/ the units of the run that reach code
              the committed corpus does not (libFuzzer -merge=1); without it the committed
              corpus is left as it is
  --no-build  runs what is built
  --only NAME runs that target alone (reponses, saisies, moteur, tressel, fichiers)
Each target works on its own copy of its corpus, build-fuzz/fuzz/corpus/NAME/, seeded from the
committed one and kept between runs; crashes, leaks and time-outs go to
build-fuzz/fuzz/crashes/NAME/ and each run's log to build-fuzz/fuzz/logs/NAME.log.
Exits 1 when a target crashed or failed to run.
USAGE
}
set -uo pipefail
source "$(dirname "$0")/../scripts/common.sh"

seconds=60 merge=0 build=1 only=""
while [ "$#" -gt 0 ]; do
  case "$1" in
    --merge) merge=1 ;;
    --no-build) build=0 ;;
    --only) shift; only="${1:-}" ;;
    -h | --help) usage; exit 0 ;;
    [0-9]*) seconds="$1" ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done

targets=(reponses saisies moteur tressel fichiers)
[ -n "$only" ] && targets=("$only")
# The longest input worth trying: a whole sequence file for fichiers, a few hundred line bytes
# for the rest.
declare -A max_len=([reponses]=64 [saisies]=256 [moteur]=2048 [tressel]=4096 [fichiers]=32100)

ONDRAL_BUILD="${ONDRAL_FUZZ_BUILD:-$ONDRAL_ROOT/build-fuzz}"
if [ "$build" = 1 ]; then
  ondral_install clang libclang-rt-14-dev || exit 1
  CC=clang CXX=clang++ ondral_build -DONDRAL_FUZZ=ON || exit 1
fi

work="$ONDRAL_BUILD/fuzz"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$ONDRAL_ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_target() {
  local name="$1" exe="$ONDRAL_BUILD/tests/fuzz/fuzz_$1"
  local corpus="$work/corpus/$name" crashes="$work/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  cp -n "$ONDRAL_ROOT/tests/fuzz/corpus/$name/"* "$corpus/" 2>/dev/null
  "$exe" -max_total_time="$seconds" -max_len="${max_len[$name]:-4096}" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" \
    >"$work/logs/$name.log" 2>&1
  echo $? >"$work/logs/$name.rc"
}

mkdir -p "$work/logs"
for name in "${targets[@]}"; do
  if [ ! -x "$ONDRAL_BUILD/tests/fuzz/fuzz_$name" ]; then
    echo "fuzz_$name is not built in $ONDRAL_BUILD (configure with -DONDRAL_FUZZ=ON)" >&2
    exit 1
  fi
  rm -f "$work/crashes/$name/"* "$work/logs/$name.rc"
done
echo "Running ${targets[*]} for $seconds s each..."
for name in "${targets[@]}"; do run_target "$name" & done
wait

status=0
printf '\n%-10s %14s %10s %8s  %s\n' target executions "exec/s" units crashes
for name in "${targets[@]}"; do
  log="$work/logs/$name.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  units=$(find "$work/corpus/$name" -type f | wc -l)
  mapfile -t found < <(find "$work/crashes/$name" -type f \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  rc=$(cat "$work/logs/$name.rc" 2>/dev/null || echo 1)
  crashes="${#found[@]}"
  [ "$crashes" -gt 0 ] && crashes="$crashes: ${found[*]}"
  # A run that ended without its statistics and without an artifact did not run at all.
  if [ "$rc" != 0 ] && [ "${#found[@]}" = 0 ]; then crashes="failed (exit $rc, see $log)"; fi
  [ "$rc" != 0 ] && status=1
  printf '%-10s %14s %10s %8s  %s\n' "$name" "${execs:-?}" "${rate:-?}" "$units" "$crashes"
done

if [ "$merge" = 1 ]; then
  for name in "${targets[@]}"; do
    committed="$ONDRAL_ROOT/tests/fuzz/corpus/$name"
    before=$(find "$committed" -type f | wc -l)
    "$ONDRAL_BUILD/tests/fuzz/fuzz_$name" -merge=1 -max_len="${max_len[$name]:-4096}" \
      "$committed" "$work/corpus/$name" >"$work/logs/$name.merge.log" 2>&1 || status=1
    echo "merge $name: $before -> $(find "$committed" -type f | wc -l) units"
  done
fi
exit "$status"
