#!/usr/bin/env bash
# Two builds of the engine side by side: their runs alternate (A B A B ...), so that a machine whose
# speed drifts slows both alike, and the medians are compared as a ratio. A measurement, never a test.
#
#   bench/compare.sh [-n RUNS] BASELINE CANDIDATE [COMMAND]
#
#   COMMAND  "startup" times a process from its start to "readyok" (it reads "isready" and "quit");
#            anything else is an engine command whose benchmark report is read, by default
#            "bench 128 1 13". At one thread both builds must report the same node total in every
#            run, or the script stops: a speed change must not change the tree.
#            With more threads the trees differ from run to run: the time to the depth is what counts.
#   RUNS     runs of each build, at least 5 (default 7)
#
# The ratios are baseline over candidate for times and candidate over baseline for nodes per second,
# so above 1 means the candidate is faster.
set -euo pipefail

runs=7
if [ "${1:-}" = "-n" ]; then
  runs=$2
  shift 2
fi
[ $# -ge 2 ] || { sed -n '2,14p' "$0" >&2; exit 2; }
baseline=$1
candidate=$2
command=${3:-bench 128 1 13}
[ "$runs" -ge 5 ] || { echo "compare: at least 5 runs each" >&2; exit 2; }
for engine in "$baseline" "$candidate"; do
  [ -x "$engine" ] || { echo "compare: no engine at $engine" >&2; exit 2; }
done

now_ns() { date +%s%N; }

# Milliseconds from the start of the process to its "readyok" line (fractions kept).
time_startup() {
  local start end
  start=$(now_ns)
  printf 'isready\nquit\n' | "$1" | grep -q -m 1 '^readyok$'
  end=$(now_ns)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", (e - s) / 1e6 }'
}

# "milliseconds nodes nodes-per-second" from the benchmark report on standard error.
time_bench() {
  printf '%s\nquit\n' "$command" | "$1" 2>&1 >/dev/null |
    awk -F ': ' '/^Total time \(ms\)/ { t = $2 } /^Nodes searched/ { n = $2 } /^Nodes\/second/ { r = $2 }
      END { if (t == "") exit 1; print t, n, r }'
}

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one_thread=0
[[ "$command" =~ ^bench\ +[0-9]+\ +1(\ |$) ]] && one_thread=1

echo "baseline $baseline, candidate $candidate, \"$command\", $runs runs each, load $(cut -d ' ' -f 1-3 /proc/loadavg)"
declare -A figure nodes rates
for r in $(seq 1 "$runs"); do
  for side in baseline candidate; do
    engine=${!side}
    if [ "$command" = startup ]; then
      ms=$(time_startup "$engine")
      figure[$side]+="$ms "
      printf '  run %d %-9s %8s ms to readyok\n' "$r" "$side" "$ms"
    else
      read -r ms count rate < <(time_bench "$engine") || { echo "compare: no benchmark report from $engine" >&2; exit 1; }
      figure[$side]+="$ms "
      rates[$side]+="$rate "
      nodes[$side]+="$count "
      printf '  run %d %-9s %8s ms %12s nodes %10s nodes/s\n' "$r" "$side" "$ms" "$count" "$rate"
      if [ "$one_thread" = 1 ] && [ "$side" = candidate ] && [ "$count" != "$(awk '{ print $1 }' <<<"${nodes[baseline]}")" ]; then
        echo "compare: the candidate searched $count nodes, the baseline $(awk '{ print $1 }' <<<"${nodes[baseline]}")" >&2
        exit 1
      fi
    fi
  done
done

base=$(median "${figure[baseline]}")
cand=$(median "${figure[candidate]}")
if [ "$command" = startup ]; then
  awk -v b="$base" -v c="$cand" 'BEGIN { printf "median ms to readyok: baseline %.1f, candidate %.1f, ratio %.2f\n", b, c, b / c }'
else
  awk -v b="$base" -v c="$cand" 'BEGIN { printf "median ms: baseline %d, candidate %d, ratio %.3f\n", b, c, b / c }'
  base=$(median "${rates[baseline]}")
  cand=$(median "${rates[candidate]}")
  awk -v b="$base" -v c="$cand" 'BEGIN { printf "median nodes/s: baseline %d, candidate %d, ratio %.3f\n", b, c, c / b }'
fi
