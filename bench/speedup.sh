#!/usr/bin/env bash
# Speed-up of the split-node search: the time of "bench HASH THREADS DEPTH" (the 16 bench positions to a
# fixed depth) at several thread counts, as a ratio to one thread, over a few repetitions. Also the
# node count and node rate as ratios, since more threads search a larger tree. A measurement, never a
# test: the machine must have a free core per thread, so the load average is printed with each run.
#
#   bench/speedup.sh [ENGINE] [DEPTH] [REPETITIONS]      defaults: build/vantorel 13 3
#
#   THREADS="1 2 4 8"   thread counts, 1 first (the base of the ratios)
#   HASH=128            table size in MB
#   SPLIT_DEPTH=        "Min Split Depth" for every run; empty keeps the engine's default
#   SLEEPING=           "Use Sleeping Threads" (true or false); empty keeps the default
set -euo pipefail
cd "$(dirname "$0")/.."

engine=${1:-build/vantorel}
depth=${2:-13}
repetitions=${3:-3}
thread_counts=${THREADS:-1 2 4 8}
hash=${HASH:-128}

[ -x "$engine" ] || { echo "speedup: no engine at $engine (build it first)" >&2; exit 2; }

# One bench run at $1 threads; prints "milliseconds nodes".
run_bench() {
  local input=""
  [ -z "${SPLIT_DEPTH:-}" ] || input+="setoption name Min Split Depth value $SPLIT_DEPTH"$'\n'
  [ -z "${SLEEPING:-}" ] || input+="setoption name Use Sleeping Threads value $SLEEPING"$'\n'
  input+="bench $hash $1 $depth"$'\n'"quit"$'\n'
  printf '%s' "$input" | "$engine" 2>&1 >/dev/null |
    awk -F ': ' '/^Total time \(ms\)/ { t = $2 } /^Nodes searched/ { n = $2 } END { print t, n }'
}

load() { cut -d ' ' -f 1 /proc/loadavg; }

echo "engine $engine, bench $hash MB to depth $depth, $repetitions repetitions, $(nproc) processors," \
  "split depth ${SPLIT_DEPTH:-default}, sleeping ${SLEEPING:-default}"
declare -A times nodes
for r in $(seq 1 "$repetitions"); do
  for n in $thread_counts; do
    before=$(load)
    read -r ms count < <(run_bench "$n")
    echo "  run $r, $n threads: $ms ms, $count nodes (load $before before, $(load) after)"
    times[$n]+="$ms "
    nodes[$n]+="$count "
  done
done

# Ratios to the first thread count, of the medians over the repetitions and of the best times (on a
# shared machine the best run is the one that other work disturbed least).
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
best() { tr ' ' '\n' <<<"$1" | grep . | sort -n | head -n 1; }
base=""
printf '%8s %10s %12s %9s %11s %10s %10s %9s\n' threads "median ms" "nodes" speed-up "node ratio" "nps ratio" "best ms" speed-up
for n in $thread_counts; do
  t=$(median "${times[$n]}")
  c=$(median "${nodes[$n]}")
  b=$(best "${times[$n]}")
  [ -n "$base" ] || { base_t=$t; base_c=$c; base_b=$b; base=1; }
  awk -v n="$n" -v t="$t" -v c="$c" -v b="$b" -v bt="$base_t" -v bc="$base_c" -v bb="$base_b" 'BEGIN {
    printf "%8d %10d %12d %9.2f %11.2f %10.2f %10d %9.2f\n", n, t, c, bt / t, c / bc, (c / t) / (bc / bt), b, bb / b }'
done
