#!/usr/bin/env bash
# ostrel-cli against the limit and against its peers, every pair in the same run: list of a 200 MB+ mbox
# and of a 1 GB mbox against `grep -c '^From '`, list and export eml of a PST against `readpst -e`, export
# all of the generated corpus (2 jobs) against `cp -r` of the same folder, and search (2 jobs) against
# `grep -rl`. Prints one table: medians of wall time (fastest and slowest run beside it), peak resident
# memory, and the ratio of ostrel-cli to its reference, with the goal each ratio is held to.
#
# Runs are interleaved (reference, ostrel-cli, reference, ...; the order alternates each round) with the
# page cache warm for both; time is measured around GNU time (/usr/bin/time -v), which gives the peak
# memory. Ratios are only meaningful within one run of this script, on a machine that is otherwise idle.
#
# usage: bench/speed_table.sh [path/to/ostrel-cli]
# environment: WORK (default /tmp/ostrel-bench: corpora and outputs, never the repository), RUNS (5),
#   COUNT (2000), SEED (1), WORD (meeting), MBOX_MB (200), BIG_MBOX_MB (1024; 0 skips that row),
#   PST (a .pst file; default the largest under ../shared/corpus-formats/pst), ROWS (which rows, by
#   name: mbox bigmbox pst pstexport export search; default all), SHARED (default ../shared beside the
#   repository: its bench/ and corpus/ folders).
# Needs python3, GNU time, readpst (Debian pst-utils) for the PST rows.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$repo/build/cli/ostrel-cli}
work=${WORK:-/tmp/ostrel-bench}
runs=${RUNS:-5}
count=${COUNT:-2000}
seed=${SEED:-1}
word=${WORD:-meeting}
mbox_mb=${MBOX_MB:-200}
big_mbox_mb=${BIG_MBOX_MB:-1024}
shared=${SHARED:-$repo/../shared}
rows=${ROWS:-mbox bigmbox pst pstexport export search}

die() { echo "speed_table: $*" >&2; exit 1; }
[[ -x $cli ]] || die "no ostrel-cli at $cli (build it, or pass its path)"
[[ -x /usr/bin/time ]] || die "GNU time (/usr/bin/time) is missing: apt-get install time"
[[ -f $shared/bench/gen_corpus.py ]] || die "no benchmark ground at $shared/bench"
case $work in "$repo"|"$repo"/*) die "WORK must lie outside the repository" ;; esac
mkdir -p "$work"
wants() { [[ " $rows " == *" $1 "* ]]; }

# ---- corpora (made once, kept in WORK)
corpus=$work/corpus-$count-$seed
if [[ ! -d $corpus ]]; then
  echo "generating $count messages (seed $seed) into $corpus ..." >&2
  python3 "$shared/bench/gen_corpus.py" "$corpus" --count "$count" --seed "$seed" >/dev/null
fi
mbox=$work/real-$mbox_mb.mbox
if wants mbox && [[ ! -f $mbox ]]; then
  echo "writing a $mbox_mb MB mbox of the real messages in $shared/corpus ..." >&2
  python3 "$repo/bench/make_mbox.py" "$mbox.part" "$mbox_mb" "$shared/corpus" >/dev/null && mv "$mbox.part" "$mbox"
fi
big_mbox=$work/generated-$big_mbox_mb.mbox
if wants bigmbox && ((big_mbox_mb > 0)) && [[ ! -f $big_mbox ]]; then
  echo "writing a $big_mbox_mb MB mbox of the generated messages ..." >&2
  python3 "$repo/bench/make_mbox.py" "$big_mbox.part" "$big_mbox_mb" "$corpus" --largest 16000000 >/dev/null &&
    mv "$big_mbox.part" "$big_mbox"
fi
pst=${PST:-$(ls -S "$shared"/corpus-formats/pst/*/*.pst 2>/dev/null | head -1 || true)}

# ---- measuring
scratch=$work/scratch
# One run of a command: "seconds peak-KB" (the scratch folder emptied first). Its output goes to a
# file: GNU grep stops at the first match when its output is /dev/null.
measure() {
  rm -rf "$scratch"; mkdir -p "$scratch"
  local start=$EPOCHREALTIME
  /usr/bin/time -v -o "$work/time-v.txt" "$@" >"$work/run.out" 2>"$work/run.log" || true
  local stop=$EPOCHREALTIME
  local peak
  peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time-v.txt")
  awk -v a="$start" -v b="$stop" -v m="$peak" 'BEGIN { printf "%.4f %d\n", b - a, m }'
}
# "median fastest slowest" of numbers on stdin.
stats() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'; }
maximum() { sort -g | tail -1; }

table=()
# row NAME GOAL-TIME-RATIO GOAL-MEMORY-RATIO REFERENCE-NAME -- REFERENCE-COMMAND... -- OSTREL-COMMAND...
# (a goal of "-" holds nothing; one command per side, words given as separate arguments)
row() {
  local name=$1 goal=$2 memory_goal=$3 reference_name=$4; shift 5
  local reference=() ostrel=()
  while [[ $1 != -- ]]; do reference+=("$1"); shift; done
  shift
  ostrel=("$@")
  local r_times=() o_times=() r_mem=() o_mem=() line
  measure "${reference[@]}" >/dev/null; measure "${ostrel[@]}" >/dev/null  # warm-up, cache warm for both
  for ((r = 1; r <= runs; r++)); do
    for who in $( ((r % 2)) && echo "reference ostrel" || echo "ostrel reference"); do
      if [[ $who == reference ]]; then
        line=$(measure "${reference[@]}"); r_times+=("${line% *}"); r_mem+=("${line#* }")
      else
        line=$(measure "${ostrel[@]}"); o_times+=("${line% *}"); o_mem+=("${line#* }")
      fi
    done
  done
  local rt ot rm om
  rt=$(printf '%s\n' "${r_times[@]}" | stats); ot=$(printf '%s\n' "${o_times[@]}" | stats)
  rm=$(printf '%s\n' "${r_mem[@]}" | maximum); om=$(printf '%s\n' "${o_mem[@]}" | maximum)
  table+=("$(awk -v name="$name" -v refname="$reference_name" -v rt="$rt" -v ot="$ot" -v rm="$rm" -v om="$om" \
      -v goal="$goal" -v mgoal="$memory_goal" 'BEGIN {
    split(rt, r, " "); split(ot, o, " ")
    ratio = o[1] / r[1]; mratio = om / rm
    verdict = goal == "-" ? "" : (ratio <= goal ? sprintf(" (goal <= %s: met)", goal) : sprintf(" (goal <= %s: NOT met)", goal))
    mverdict = mgoal == "-" ? "" : (mratio <= mgoal ? sprintf(" (goal <= %s: met)", mgoal) : sprintf(" (goal <= %s: NOT met)", mgoal))
    printf "| %s | %.3f s (%.3f-%.3f), %.1f MB | %s %.3f s (%.3f-%.3f), %.1f MB | %.2fx%s | %.2fx%s |",
      name, o[1], o[2], o[3], om / 1024, refname, r[1], r[2], r[3], rm / 1024, ratio, verdict, mratio, mverdict
  }')")
  echo "${table[-1]}" >&2
}

echo "== $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), $runs interleaved runs each" >&2
if wants mbox; then
  messages=$(grep -c '^From ' "$mbox")
  row "list of a $(du -m "$mbox" | cut -f1) MB mbox ($messages messages)" 3 - "grep -c '^From '" -- \
    grep -c '^From ' "$mbox" -- "$cli" list --quiet "$mbox"
  /usr/bin/time -f "%M" -o "$work/time.txt" "$cli" list --quiet "$mbox" >/dev/null 2>&1 || true
  awk -v m="$(cat "$work/time.txt")" 'BEGIN { printf "list of the mbox, peak memory %.1f MB (goal < 32 MB: %s)\n", m / 1024, m < 32768 ? "met" : "NOT met" }' >&2
fi
if wants bigmbox && ((big_mbox_mb > 0)); then
  messages=$(grep -c '^From ' "$big_mbox")
  row "list of a $(du -m "$big_mbox" | cut -f1) MB mbox ($messages messages)" 3 - "grep -c '^From '" -- \
    grep -c '^From ' "$big_mbox" -- "$cli" list --quiet "$big_mbox"
fi
if [[ -n $pst ]] && command -v readpst >/dev/null; then
  pst_name="$(basename "$pst") ($(du -k --apparent-size "$pst" | cut -f1) KB, $("$cli" list --quiet "$pst" 2>/dev/null | wc -l) items)"
  wants pst && row "list of $pst_name" 1 2 "readpst -e" -- \
    readpst -q -e -o "$scratch" "$pst" -- "$cli" list --quiet "$pst"
  wants pstexport && row "export eml of $pst_name" 1 2 "readpst -e" -- \
    readpst -q -e -o "$scratch" "$pst" -- "$cli" export eml --quiet --out "$scratch" "$pst"
elif wants pst || wants pstexport; then
  echo "speed_table: no PST file or no readpst (apt-get install pst-utils): PST rows skipped" >&2
fi
corpus_name="the generated corpus ($count messages, $(du -sm "$corpus" | cut -f1) MB)"
cat "$corpus"/* >/dev/null
if wants export; then
  row "export all --jobs 2 of $corpus_name" 2.5 - "cp -r" -- \
    cp -r "$corpus" "$scratch/copy" -- "$cli" export all --quiet --jobs 2 --out "$scratch" "$corpus"
fi
if wants search; then
  row "search $word --jobs 2 over $corpus_name" 1.0 - "grep -rl $word" -- \
    grep -rl "$word" "$corpus" -- "$cli" search --quiet --jobs 2 "$word" "$corpus"
fi
rm -rf "$scratch"

echo
echo "| work | ostrel-cli: median (fastest-slowest), peak memory | reference | time ratio | memory ratio |"
echo "|---|---|---|---|---|"
printf '%s\n' "${table[@]}"
