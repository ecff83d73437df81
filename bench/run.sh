#!/usr/bin/env bash
# Runs every benchmark and prints one table: figure, target, median and range of the runs,
# number of runs, verdict. Also writes it as markdown to <build>/bench/figures.md.
usage() {
  cat <<'EOF'
usage: bench/run.sh [--quick] [--soak] [--no-build] [--only NAME]
  (default)   the full evidence, about 21 minutes: several runs of each figure, CPU windows
              of 30 s, three relative runs of 1001 events of 0.1 s (100 s each) in the window
              and three in ondral-run
  --quick     fewer runs and CPU windows of 10 s, about 7 minutes (one relative run each)
  --soak      adds the soak: a loop run of 0.1 s events for 10 minutes (2 with --quick);
              the default leaves it out, since it alone takes 10 minutes
  --no-build  runs what is already built
  --only NAME runs that program alone (bench_sequence, bench_run...) with the same arguments
Builds first in build/ (or $ONDRAL_BUILD) with scripts/common.sh. The exit status is 0 even when
a figure misses its target (the table is a report); 1 when a program failed to run.
EOF
}
set -uo pipefail
source "$(dirname "$0")/../scripts/common.sh"

quick=0 soak=0 build=1 only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --soak) soak=1 ;;
    --no-build) build=0 ;;
    --only) [ $# -ge 2 ] || { usage >&2; exit 2; }; only="$2"; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done

if [ "$build" = 1 ]; then
  ondral_install "${ONDRAL_DRIVER_PACKAGES[@]}" || exit 1  # PyVISA for bench_distance's pair
  ondral_build || exit 1
fi

# program (under the build folder) and its arguments, full then quick.
if [ "$quick" = 0 ]; then
  programs=(
    "bench/tressel/bench_tressel --runs 5"
    "bench/app/bench_connexion --runs 10"
    "bench/app/bench_reconnexion --runs 5"
    "bench/app/bench_demarrage --runs 10"
    "bench/app/bench_panneau --runs 5 --cpu-runs 3 --cpu-seconds 30"
    "bench/app/bench_generateurs --runs 5"
    "bench/app/bench_distance --runs 5 --cpu-runs 3 --cpu-seconds 20"
    "bench/app/bench_sequence --runs 3 --cpu-runs 3 --cpu-seconds 30"
    "bench/run/bench_run --runs 3"
  )
  [ "$soak" = 1 ] && programs+=("bench/app/bench_soak --minutes 10")
else
  programs=(
    "bench/tressel/bench_tressel --runs 2"
    "bench/app/bench_connexion --runs 3"
    "bench/app/bench_reconnexion --runs 2"
    "bench/app/bench_demarrage --runs 3"
    "bench/app/bench_panneau --runs 2 --cpu-runs 1 --cpu-seconds 10"
    "bench/app/bench_generateurs --runs 2"
    "bench/app/bench_distance --runs 2 --cpu-runs 1 --cpu-seconds 10"
    "bench/app/bench_sequence --runs 1 --cpu-runs 1 --cpu-seconds 10"
    "bench/run/bench_run --runs 1"
  )
  [ "$soak" = 1 ] && programs+=("bench/app/bench_soak --minutes 2")
fi

if [ -n "$only" ]; then
  kept=()
  for p in "${programs[@]}"; do
    read -r -a cmd <<<"$p"
    [ "$(basename "${cmd[0]}")" = "$only" ] && kept+=("$p")
  done
  if [ "${#kept[@]}" -eq 0 ]; then
    echo "no benchmark program named $only" >&2
    exit 2
  fi
  programs=("${kept[@]}")
fi

out="$ONDRAL_BUILD/bench"
mkdir -p "$out/logs"
figures="$out/figures.tsv"
: >"$figures"
failed=()
export QT_QPA_PLATFORM=offscreen
for p in "${programs[@]}"; do
  read -r -a cmd <<<"$p"
  name="$(basename "${cmd[0]}")"
  echo "== $p" >&2
  start=$SECONDS
  "$ONDRAL_BUILD/${cmd[0]}" "${cmd[@]:1}" >"$out/logs/$name.log" 2>"$out/logs/$name.err"
  rc=$?
  grep -a '^FIGURE	' "$out/logs/$name.log" >>"$figures"
  echo "   $((SECONDS - start)) s, exit status $rc (log: $out/logs/$name.log)" >&2
  [ "$rc" -ne 0 ] && failed+=("$name (exit status $rc; see $out/logs/$name.err)")
done

machine="$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end, $(date -u '+%Y-%m-%d %H:%M UTC')"
mode="full"
[ "$quick" = 1 ] && mode="quick"
[ "$soak" = 1 ] && mode="$mode, with the soak"
[ -n "$only" ] && mode="$mode, $only alone"

# One row per figure id, in the order they came: median and range of its runs, and the verdict
# on the median or, for figures judged on every run, on the worst one.
table() {
  awk -F'\t' -v md="$1" '
    function fmt(x, unit,   a) {
      if (unit == "count" || (x == int(x) && x > -1e6 && x < 1e6 && unit != "ratio")) return sprintf("%d", x)
      a = x < 0 ? -x : x
      if (a >= 100) return sprintf("%.0f", x)
      if (a >= 10) return sprintf("%.1f", x)
      if (a >= 1) return sprintf("%.2f", x)
      return sprintf("%.3f", x)
    }
    {
      id = $2
      if (!(id in n)) { order[++ids] = id; n[id] = 0; label[id] = $3; unit[id] = $4; target[id] = $5; on[id] = $7 }
      v[id, ++n[id]] = $6 + 0
    }
    END {
      if (md) {
        print "| figure | target | median | range (min – max) | runs | verdict |"
        print "|---|---|---|---|---|---|"
      } else {
        printf "%-66s %-16s %10s %22s %5s  %s\n", "figure", "target", "median", "range (min - max)", "runs", "verdict"
      }
      for (i = 1; i <= ids; ++i) {
        id = order[i]; k = n[id]
        for (a = 1; a <= k; ++a) s[a] = v[id, a]
        for (a = 2; a <= k; ++a) { x = s[a]; for (b = a - 1; b >= 1 && s[b] > x; --b) s[b + 1] = s[b]; s[b + 1] = x }
        med = k % 2 ? s[(k + 1) / 2] : (s[k / 2] + s[k / 2 + 1]) / 2
        lo = s[1]; hi = s[k]
        t = target[id]; op = ""; num = 0
        if (t != "-") {
          if (substr(t, 1, 2) == "<=" || substr(t, 1, 2) == ">=") { op = substr(t, 1, 2); num = substr(t, 3) + 0 }
          else if (substr(t, 1, 1) == "<" || substr(t, 1, 1) == ">" || substr(t, 1, 1) == "=") { op = substr(t, 1, 1); num = substr(t, 2) + 0 }
          else { op = "±"; num = substr(t, length("±") + 1) + 0 }
        }
        verdict = "—"
        if (op != "") {
          worst = on[id] == "worst"
          if (op == "<" || op == "<=") x = worst ? hi : med
          else if (op == ">" || op == ">=") x = worst ? lo : med
          else if (op == "=") x = worst ? ((hi - num > num - lo) ? hi : lo) : med
          else { x = worst ? (hi > -lo ? hi : -lo) : (med < 0 ? -med : med) }
          ok = (op == "<" && x < num) || (op == "<=" && x <= num) || (op == ">" && x > num) || (op == ">=" && x >= num) || (op == "=" && x == num) || (op == "±" && x <= num)
          verdict = ok ? "PASS" : "MISS"
          if (worst) verdict = verdict " (worst run)"
        }
        tgt = t == "-" ? "information" : (op == "±" ? "within ±" num : op " " num) " " unit[id]
        if (t == "-") tgt = "—"
        med_s = fmt(med, unit[id]) " " unit[id]
        range_s = k > 1 ? fmt(lo, unit[id]) (md ? " – " : " - ") fmt(hi, unit[id]) : "(one run)"
        if (md) printf "| %s | %s | %s | %s | %d | %s |\n", label[id], tgt, med_s, range_s, k, verdict
        else printf "%-66s %-16s %10s %22s %5d  %s\n", substr(label[id], 1, 66), tgt, med_s, range_s, k, verdict
      }
    }' "$figures"
}

echo
echo "Benchmarks ($mode); $machine"
table 0
{
  echo "Benchmarks ($mode); $machine."
  echo
  table 1
} >"$out/figures.md"
echo
echo "Markdown: $out/figures.md; each program's output: $out/logs/"
if [ "${#failed[@]}" -gt 0 ]; then
  printf 'Failed to run: %s\n' "${failed[@]}" >&2
  exit 1
fi
exit 0
