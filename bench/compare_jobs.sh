#!/usr/bin/env bash
# ostrel-cli on many files: export all with one job and with two against a reference build (the
# program as it was, for "one job is not slower"), search against grep -rl and against a Python
# email peer, and the peak memory of export all --jobs 2 with and without a 200 MB message.
# Times come from hyperfine (each command warmed up, then RUNS runs); ratios are only meaningful
# within one run of this script, on a machine that is otherwise idle.
#
# usage: bench/compare_jobs.sh [path/to/ostrel-cli] [path/to/reference/ostrel-cli]
# environment: WORK (default /tmp/ostrel-bench: corpus and outputs, never the repository), COUNT (2000),
#   SEED (1), RUNS (5), WORD (meeting), PEER (1 runs the Python search peer once; 0 skips it),
#   BIG (1 measures the 200 MB message; 0 skips it), SHARED_BENCH (default ../shared/bench), REF_JOBS
#   (--jobs for the reference, when it knows the option).
# Needs hyperfine, GNU time (/usr/bin/time) and python3.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$repo/build/cli/ostrel-cli}
reference=${2:-}
work=${WORK:-/tmp/ostrel-bench}
count=${COUNT:-2000}
seed=${SEED:-1}
runs=${RUNS:-5}
word=${WORD:-meeting}
shared=${SHARED_BENCH:-$repo/../shared/bench}

die() { echo "compare_jobs: $*" >&2; exit 1; }
[[ -x $cli ]] || die "no ostrel-cli at $cli (build it, or pass its path)"
[[ -z $reference || -x $reference ]] || die "no reference ostrel-cli at $reference"
command -v hyperfine >/dev/null || die "hyperfine is missing: apt-get install hyperfine"
[[ -x /usr/bin/time ]] || die "GNU time (/usr/bin/time) is missing"
[[ -f $shared/gen_corpus.py ]] || die "no benchmark ground at $shared"
case $work in "$repo"|"$repo"/*) die "WORK must lie outside the repository" ;; esac
mkdir -p "$work"

corpus=$work/corpus-$count-$seed
if [[ ! -d $corpus ]]; then
  echo "generating $count messages (seed $seed) into $corpus ..." >&2
  python3 "$shared/gen_corpus.py" "$corpus" --count "$count" --seed "$seed" >/dev/null
fi
cat "$corpus"/* >/dev/null  # warm cache
echo "== $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), corpus $(du -shL "$corpus" | cut -f1)"

out=$work/out-jobs
commands=(-n "jobs 1" "$cli export all --quiet --jobs 1 --out $out $corpus"
          -n "jobs 2" "$cli export all --quiet --jobs 2 --out $out $corpus")
# REF_JOBS=1 runs a reference that knows --jobs with one job (an older one reads with one anyway).
[[ -n $reference ]] && commands+=(-n "reference" "$reference export all ${REF_JOBS:+--jobs $REF_JOBS }--out $out $corpus")
echo "== export all"
hyperfine --style basic --warmup 1 --runs "$runs" --prepare "rm -rf $out" "${commands[@]}"

echo "== search $word"
hyperfine --style basic --warmup 1 --runs "$runs" \
  -n "grep -rl" "grep -rl $word $corpus" \
  -n "search, jobs 1" "$cli search --quiet --jobs 1 $word $corpus" \
  -n "search, jobs 2" "$cli search --quiet --jobs 2 $word $corpus"
if [[ ${PEER:-1} == 1 ]]; then
  /usr/bin/time -f "%e" -o "$work/time.txt" python3 "$repo/bench/search_peer.py" "$word" "$corpus" >/dev/null 2>&1
  echo "Python email peer, one run: $(cat "$work/time.txt") s"
fi

peak() {  # peak RSS in MB of one run
  rm -rf "$out"
  /usr/bin/time -f "%M" -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.1f MB", $1 / 1024 }' "$work/time.txt"
}
echo "== peak memory"
echo "export all --jobs 2, corpus: $(peak "$cli" export all --quiet --jobs 2 --out "$out" "$corpus")"
if [[ ${BIG:-1} == 1 ]]; then
  big=$work/big-$seed
  if [[ ! -f $big/big-200.eml ]]; then
    echo "generating 200 messages and the big ones into $big ..." >&2
    python3 "$shared/gen_corpus.py" "$big" --count 200 --seed "$seed" --big >/dev/null
  fi
  mkdir -p "$work/small-$seed"
  for f in "$big"/msg-*.eml; do ln -f "$f" "$work/small-$seed/"; done
  echo "export all --jobs 2, 200 small messages: $(peak "$cli" export all --quiet --jobs 2 --out "$out" "$work/small-$seed")"
  echo "export all --jobs 2, the same with 50, 120 and 200 MB messages: $(peak "$cli" export all --quiet --jobs 2 --out "$out" "$big")"
  echo "export all, the 200 MB message alone: $(peak "$cli" export all --quiet --jobs 1 --out "$out" "$big/big-200.eml")"
fi
rm -rf "$out"
