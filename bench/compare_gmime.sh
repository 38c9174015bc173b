#!/usr/bin/env bash
# Times `ostrel-cli export all` against the GMime peer exporter on the same generated corpus:
# interleaved runs (the order alternates), medians of wall time, peak resident memory, and the
# attachments of the ground truth each one found. Then the same on the 200 MB message alone.
#
# usage: bench/compare_gmime.sh [path/to/ostrel-cli]
# environment: WORK (default /tmp/ostrel-bench: corpus, peer and outputs, never the repository),
#   COUNT (2000), SEED (1), RUNS (5), BIG_RUNS (3; 0 skips the big message),
#   SHARED_BENCH (the benchmark ground, default ../shared/bench beside the repository).
# Needs GNU time (/usr/bin/time), python3, and GMime 3 (Debian libgmime-3.0-dev) for the peer.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$repo/build/cli/ostrel-cli}
work=${WORK:-/tmp/ostrel-bench}
count=${COUNT:-2000}
seed=${SEED:-1}
runs=${RUNS:-5}
big_runs=${BIG_RUNS:-3}
shared=${SHARED_BENCH:-$repo/../shared/bench}

die() { echo "compare_gmime: $*" >&2; exit 1; }
[[ -x $cli ]] || die "no ostrel-cli at $cli (build it, or pass its path)"
[[ -x /usr/bin/time ]] || die "GNU time (/usr/bin/time) is missing"
[[ -f $shared/gen_corpus.py ]] || die "no benchmark ground at $shared"
case $work in "$repo"|"$repo"/*) die "WORK must lie outside the repository" ;; esac
mkdir -p "$work"

peer=$work/gmime_export
if [[ ! -x $peer ]]; then
  pkg-config --exists gmime-3.0 || die "GMime 3 is missing: apt-get install libgmime-3.0-dev"
  cc -O2 -o "$peer" "$shared/peers/gmime_export.c" $(pkg-config --cflags --libs gmime-3.0)
fi

corpus=$work/corpus-$count-$seed
manifest=$work/manifest-$count-$seed.jsonl
if [[ ! -f $manifest ]]; then
  echo "generating $count messages (seed $seed) into $corpus ..." >&2
  rm -rf "$corpus"
  python3 "$shared/gen_corpus.py" "$corpus" --count "$count" --seed "$seed" --manifest "$manifest" >/dev/null
fi

# One timed run: prints "seconds peak-KB". Output folder emptied first; the command's own output
# goes to a log (the peer prints a summary on stderr).
timed() {
  local out=$1; shift
  rm -rf "$out"
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$work/run.log" 2>&1 || true
  cat "$work/time.txt"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -n | tail -1; }

# compare NAME INPUT-DIR RUNS: interleaved runs of both exporters; leaves the outputs of the last run.
compare() {
  local name=$1 input=$2 n=$3
  local g_times=() o_times=() g_mem=() o_mem=() r line
  cat "$input"/* >/dev/null  # warm cache for both
  for ((r = 1; r <= n; r++)); do
    for who in $( ((r % 2)) && echo "gmime ostrel" || echo "ostrel gmime"); do
      if [[ $who == gmime ]]; then
        line=$(timed "$work/out-gmime" "$peer" "$input" "$work/out-gmime")
        g_times+=("${line% *}"); g_mem+=("${line#* }")
      else
        line=$(timed "$work/out-ostrel" "$cli" export all --out "$work/out-ostrel" "$input")
        o_times+=("${line% *}"); o_mem+=("${line#* }")
      fi
    done
  done
  local gt ot gm om
  gt=$(printf '%s\n' "${g_times[@]}" | median); ot=$(printf '%s\n' "${o_times[@]}" | median)
  gm=$(printf '%s\n' "${g_mem[@]}" | maximum); om=$(printf '%s\n' "${o_mem[@]}" | maximum)
  echo "== $name: $n interleaved runs (load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "   gmime  runs: ${g_times[*]} s"
  echo "   ostrel runs: ${o_times[*]} s"
  awk -v gt="$gt" -v ot="$ot" -v gm="$gm" -v om="$om" 'BEGIN {
    printf "   gmime    median %6.2f s  peak RSS %6.1f MB\n", gt, gm / 1024
    printf "   ostrel   median %6.2f s  peak RSS %6.1f MB\n", ot, om / 1024
    printf "   ratio ostrel/gmime: %.2f\n", ot / gt
  }'
}

compare "corpus of $count messages ($(du -sh "$corpus" | cut -f1))" "$corpus" "$runs"
python3 "$shared/check_equal.py" "$manifest" gmime="$work/out-gmime" ostrel="$work/out-ostrel" | sed 's/^/   /'

if ((big_runs > 0)); then
  big=$work/big
  if [[ ! -f $big/big-200.eml ]]; then
    echo "generating the big messages into $big ..." >&2
    python3 "$shared/gen_corpus.py" "$big" --count 0 --big --manifest "$work/big-manifest.jsonl" >/dev/null
  fi
  mkdir -p "$work/big-200"
  ln -f "$big/big-200.eml" "$work/big-200/big-200.eml"
  compare "the 200 MB message" "$work/big-200" "$big_runs"
fi
